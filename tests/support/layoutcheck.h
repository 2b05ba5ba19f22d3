// Mivonel — what a window's layout must hold whatever fonts the machine has: every caption fits
// its control; and where a control's parts stand, for a click on them.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>

namespace testsupport {

// The centre of a slider's thumb, as its style places it.
inline QPoint thumbCentre(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// The visible buttons and labels of `window` whose caption is wider than the control, each as
// "name needs N, has M"; empty when all fit.
inline QStringList clippedCaptions(QWidget* window)
{
    QStringList clipped;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(window))
            continue;
        int needed = b->sizeHint().width();
        if (qobject_cast<QPushButton*>(b)) {
            // A push button's size hint has a floor of its own; what must fit is its content.
            const QString caption = QString(b->text()).remove(u'&');
            needed = b->fontMetrics().horizontalAdvance(caption) + b->iconSize().width() + 4 +
                     2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        }
        if (needed > b->width())
            clipped.append(QStringLiteral("%1 needs %2, has %3")
                               .arg(b->objectName())
                               .arg(needed)
                               .arg(b->width()));
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (l->text().isEmpty())
            continue;
        if (l->sizeHint().width() > l->width())
            clipped.append(QStringLiteral("%1 needs %2, has %3")
                               .arg(l->objectName())
                               .arg(l->sizeHint().width())
                               .arg(l->width()));
    }
    return clipped;
}

} // namespace testsupport
