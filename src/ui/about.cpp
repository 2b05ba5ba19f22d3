// Mivonel — the About window.
#include "about.h"

#include "buildinfo.h"
#include "main.h"
#include "pictures.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/application.h"
#include "platform/widgets/palette.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/style.h"
#include "ui_about.h"

#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>

namespace {

// Changes only how the label looks and that it reports hovering. What a move or click on it does
// comes from eventFilter(), which the constructor installs on the same labels.
void makeLink(QLabel* label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // Blue, lightened as far as a dark window colour needs for the link to stay readable.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText,
                         platform::readableText(palette.color(group, QPalette::Window),
                                                QColor(Qt::blue),
                                                palette.color(group, QPalette::WindowText)));
    label->setPalette(palette);
    // Without tracking, Qt sends a label move events only while a button is held, so the hand
    // would not appear on mere hovering.
    label->setMouseTracking(true);
}

// The program's terms, then those of the font that comes with it.
QString licenceText()
{
    QStringList parts;
    // A text that cannot be opened is skipped whole. With one part left, join() adds no separator,
    // so the memo never starts or ends with blank lines.
    for (const QString& path : {QStringLiteral(":/LICENSE"), QStringLiteral(":/OFL.txt")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            parts.append(QString::fromUtf8(file.readAll()).trimmed());
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

QString supportMailUrl()
{
    return QStringLiteral("mailto:") + QString::fromUtf8(buildinfo::SupportEmail);
}

QString websiteUrl()
{
    return QString::fromUtf8(buildinfo::Website);
}

// The fonts and texts of the labels must be set before they are measured, and the ui object must
// be filled by setupUi() before any control is touched.
TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::TfrmAbout>())
{
    setFont(platform::windowFont(11, false));
    m_ui->setupUi(this);
    // Set after setupUi(), which gives an unnamed window the name from the form.
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(322, 260);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // On the screen's centre, not its owner's.
    platform::centreOnScreen(this, owner ? owner->screen() : nullptr);

    m_ui->btnOK->setIcon(platform::picture(pictures::ok));
    m_ui->Label1->setFont(platform::windowFont(24, true));
    m_ui->lblVersion->setFont(platform::windowFont(24, true));
    m_ui->Label2->setText(QString::fromUtf8(buildinfo::Maker) + QStringLiteral(", ") +
                          QString::fromUtf8(buildinfo::Years));
    m_ui->Label3->setText(QString::fromUtf8(buildinfo::SupportEmail));
    m_ui->Label4->setText(QString::fromUtf8(buildinfo::Maker));
    // The sizes must fit the new texts before the next step reads the width.
    m_ui->Label3->adjustSize();
    m_ui->Label4->adjustSize();
    // Keeps the right edge at 313 whatever the maker's name: a label 100 wide starts at 213, one
    // 140 wide at 173.
    m_ui->Label4->move(313 - m_ui->Label4->width(), m_ui->Label4->y());
    makeLink(m_ui->Label3);
    makeLink(m_ui->Label4);
    m_ui->Label3->installEventFilter(this);
    m_ui->Label4->installEventFilter(this);

    m_ui->Memo1->setPlainText(licenceText());
    platform::setEditBackground(m_ui->Memo1, QPalette::Window);

    // Only the window's free area turns the hand back: moves over the other controls stop there.
    setMouseTracking(true);
    // The two link labels are not in this list, because eventFilter() already consumes their
    // moves. The memo's viewport is, since it gets the mouse events in place of the memo.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->Label1), static_cast<QWidget*>(m_ui->lblVersion),
                       static_cast<QWidget*>(m_ui->Label2), static_cast<QWidget*>(m_ui->Bevel1),
                       static_cast<QWidget*>(m_ui->Memo1), m_ui->Memo1->viewport(),
                       static_cast<QWidget*>(m_ui->btnOK)})
        w->setAttribute(Qt::WA_NoMousePropagation);

    platform::onPress(m_ui->btnOK, [this] { accept(); });
    platform::nameForAccessibility(this);
}

// Defined here, where Ui::TfrmAbout is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
TfrmAbout::~TfrmAbout() = default;

// The unique_ptr frees the window even when an exception leaves exec(). The version is filled in
// here, not in the constructor.
void TfrmAbout::showAbout(QWidget* owner)
{
    auto about = std::make_unique<TfrmAbout>(owner);
    about->m_ui->lblVersion->setText(QString::fromUtf8(buildinfo::Version));
    about->m_ui->btnOK->setFocus();
    about->exec();
    about->hide();
}

void TfrmAbout::Label3MouseMove()
{
    platform::setApplicationCursor(Qt::PointingHandCursor);
}

void TfrmAbout::FormMouseMove()
{
    platform::restoreApplicationCursor();
}

void TfrmAbout::Label3Click()
{
    platform::shellOpen(supportMailUrl());
}

void TfrmAbout::Label4Click()
{
    platform::shellOpen(websiteUrl());
}

// Sees the labels' events before they do; true means the label never gets them. A right-button
// release matches neither case and goes on to the base class.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    const bool link = watched == m_ui->Label3 || watched == m_ui->Label4;
    if (link && event->type() == QEvent::MouseMove) {
        platform::runGuarded([this] { Label3MouseMove(); });
        return true;
    }
    if (link && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_ui->Label3)
            platform::runGuarded([this] { Label3Click(); });
        else
            platform::runGuarded([this] { Label4Click(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Arrives without a pressed button because the constructor turned tracking on for the window
// itself.
void TfrmAbout::mouseMoveEvent(QMouseEvent* event)
{
    platform::runGuarded([this] { FormMouseMove(); });
    QDialog::mouseMoveEvent(event);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier; without it both Enter keys count as
    // unmodified.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        // No cancel button: Esc does nothing.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() == m_ui->Memo1) {
            event->accept(); // the memo keeps Enter
            return;
        }
        if (mods == Qt::NoModifier) {
            // A focused button is preferred to OK. With Shift or Ctrl held, neither is clicked and
            // the key goes to QDialog.
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
                focused->click();
            else
                m_ui->btnOK->click();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// accept() and reject() both end here, so one override covers the OK button and the title bar's
// close button.
void TfrmAbout::done(int result)
{
    // The hand cursor was set for the whole program; it must not outlive the window.
    platform::restoreApplicationCursor();
    QDialog::done(result);
}
