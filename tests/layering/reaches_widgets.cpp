// Must not build in the Core-only layer: the message dialog is a widget.
#include "platform/widgets/messagedialog.h"

int reachesWidgetsProbe()
{
    return sizeof(platform::MessageDialog);
}
