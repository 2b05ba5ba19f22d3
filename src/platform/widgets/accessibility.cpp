// Mivonel — names for assistive technology.
#include "accessibility.h"

#include "messagedialog.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace platform {

namespace {

// The name last given, so that a name the program sets itself is never replaced.
constexpr char kGivenName[] = "mivonelGivenAccessibleName";
constexpr char kAlert[] = "mivonelAlert";

// Qt asks this factory about objects of other kinds too; nullptr leaves them to the interface they
// would otherwise get.
QAccessibleInterface* alertInterface(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(kAlert).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

// Decides where nameChildren stops descending. A group box is left out, as the controls inside it
// need names of their own.
bool isControl(const QWidget* w)
{
    // Their child widgets are parts of them (viewports, scroll bars, a spin box's edit).
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLabel*>(w);
}

// Climbs to the nearest group box, stopping before the window itself. The nearest one decides even
// when its title is empty.
QString enclosingGroupTitle(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (const auto* box = qobject_cast<const QGroupBox*>(p))
            return displayedText(box->title());
    return {};
}

// The first source that applies wins: a button captioned "&Save" gives "Save" whatever its hint,
// while one with only an icon falls through to the hint, then to the group title.
QString nameOf(const QWidget* w)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(w);
        button && !button->text().isEmpty())
        return displayedText(button->text());
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return displayedText(box->title());
    if (!w->toolTip().isEmpty())
        return w->toolTip();
    return enclosingGroupTitle(w);
}

// Stores the name twice; as long as both copies agree, HintFollower knows the program has not set
// one of its own.
void giveName(QWidget* w, const QString& name)
{
    w->setAccessibleName(name);
    w->setProperty(kGivenName, name);
}

// Keeps a name taken from a hint in step with the hint, as the program changes hints as it goes.
class HintFollower : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    // If the hint goes from "Play" to "Pause" while the name is still the recorded "Play", the
    // name becomes "Pause"; a name set by the program differs from the record and stays. An empty
    // name equals an empty record, so a first hint arriving later is picked up. Returning false
    // lets the widget handle the event as well.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->accessibleName() == w->property(kGivenName).toString())
                giveName(w, nameOf(w));
        }
        return false;
    }
};

void nameChildren(QWidget* parent, HintFollower* follower)
{
    // Direct children only, since the recursion must be able to stop at controls and at separate
    // windows.
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow())
            continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        const bool readByText = label && !label->text().isEmpty();
        const bool named = isControl(w) || qobject_cast<const QGroupBox*>(w);
        if (named && !readByText && w->accessibleName().isEmpty()) {
            giveName(w, nameOf(w));
            w->installEventFilter(follower);
        }
        if (!isControl(w))
            nameChildren(w, follower);
    }
}

} // namespace

void readAsAlert(QWidget* window)
{
    // The static's initialiser runs once per process, so further alert windows do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(alertInterface);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(kAlert, true);
}

void nameForAccessibility(QWidget* root)
{
    // One follower serves the whole tree under root, which owns it; a repeated call, say after
    // adding controls, reuses it.
    auto* follower = root->findChild<HintFollower*>(QString(), Qt::FindDirectChildrenOnly);
    if (!follower)
        follower = new HintFollower(root);
    nameChildren(root, follower);
}

} // namespace platform

#include "accessibility.moc"
