// Mivonel — the About window: name, version, maker, the support and web links, the licence.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);
    ~TfrmAbout() override;

    // Creates the window, shows it modally, releases it however it ends.
    static void showAbout(QWidget* owner);

    void Label3MouseMove();
    void FormMouseMove();
    void Label3Click();
    void Label4Click();

    Ui::TfrmAbout* ui() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<Ui::TfrmAbout> m_ui;
};

// Where the link labels lead.
QString supportMailUrl();
QString websiteUrl();
