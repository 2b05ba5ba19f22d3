// Mivonel — colours from the palette in use.
#include "palette.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cmath>

namespace platform {

namespace {

// Turns a gamma-encoded sRGB channel in 0 to 1 into linear light: 0.5 gives about 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Mixes channel by channel, from at t = 0 and to at t = 1; alpha is not carried over, so the
// result is opaque.
QColor blend(const QColor& from, const QColor& to, double t)
{
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

// Keeps one edit's background role applied while the palette it inherits changes.
class EditBackground final : public QObject
{
public:
    EditBackground(QWidget* edit, QPalette::ColorRole role) : QObject(edit), m_role(role)
    {
        setObjectName(QStringLiteral("editBackground"));
        edit->installEventFilter(this);
    }

    void setRole(QPalette::ColorRole role) { m_role = role; }

    void apply()
    {
        auto* edit = static_cast<QWidget*>(parent());
        // Read from the parent, since the edit's own palette already holds the colours an earlier
        // call set here.
        const QPalette inherited =
            edit->parentWidget() ? edit->parentWidget()->palette() : QApplication::palette(edit);
        // The text the palette means for this background, as an enabled control shows it.
        const QPalette::ColorRole textOnIt =
            m_role == QPalette::Window ? QPalette::WindowText : QPalette::Text;
        QPalette palette = edit->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor background = inherited.color(group, m_role);
            // A dimmed text that is too faint is blended toward the enabled text, so the disabled
            // group takes its fallback from Active.
            const QPalette::ColorGroup enabled =
                group == QPalette::Disabled ? QPalette::Active : group;
            palette.setColor(group, QPalette::Base, background);
            palette.setColor(group, QPalette::Text,
                             readableText(background, inherited.color(group, QPalette::Text),
                                          inherited.color(enabled, textOnIt)));
        }
        // Equal colours may still be merely inherited; the resolve masks tell whether they are set
        // on the edit itself.
        if (palette == edit->palette() && palette.resolveMask() == edit->palette().resolveMask())
            return;
        // setPalette sends PaletteChange to the edit at once, which would bring eventFilter back
        // into apply.
        m_applying = true;
        edit->setPalette(palette);
        m_applying = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_applying && watched == parent() &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    QPalette::ColorRole m_role;
    bool m_applying = false;
};

} // namespace

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableText(const QColor& background, const QColor& preferred, const QColor& fallback)
{
    constexpr int steps = 16;
    // Step 0 is the preferred colour itself, step 16 the fallback. Grey 160 on white with a black
    // fallback drops by 10 a step: 120 reaches only about 4.4, so 110, at about 5.1, is returned.
    for (int i = 0; i <= steps; ++i) {
        const QColor candidate = blend(preferred, fallback, double(i) / steps);
        if (contrastRatio(candidate, background) >= ReadableContrast)
            return candidate;
    }
    // One of the two always passes: even on the worst background the better one has a contrast of
    // about 4.58.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

// The keeper is a child of the edit and is deleted with it; a second call changes its role instead
// of stacking another filter.
void setEditBackground(QWidget* edit, QPalette::ColorRole role)
{
    // The keeper is the only child of that name; it has no meta-object of its own to cast by.
    auto* keeper = static_cast<EditBackground*>(
        edit->findChild<QObject*>(QStringLiteral("editBackground"), Qt::FindDirectChildrenOnly));
    if (keeper)
        keeper->setRole(role);
    else
        keeper = new EditBackground(edit, role);
    // Neither the constructor nor setRole touches the palette, so the colours are first set here.
    keeper->apply();
}

} // namespace platform
