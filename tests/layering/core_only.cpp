// Builds in the Core-only layer: it uses the dialog's values, not the dialog.
#include "platform/core/dialogtypes.h"

int coreOnlyProbe()
{
    return platform::DialogButtonSet::allNine().bits();
}
