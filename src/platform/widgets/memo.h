// Mivonel — the editor's multi-line edit: its text with CR LF line breaks, kept exactly as set,
// and its lines wrapped as a plain Qt editor wraps them, in time proportional to the text.
#pragma once

#include <QPlainTextEdit>

namespace platform {

// A multi-line edit whose text has CR LF line breaks; Enter starts a new line, Tab moves on. Long
// lines wrap at its width, at word boundaries or inside a word too long for a line. Its text, of
// whatever size, costs time and memory in proportion to its length.
class Memo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);
    // Until the user edits it, the text as it was set (memoText: line breaks as CR LF, every other
    // character kept). Once edited, what it shows: every line break as CR LF, those typed and those
    // set as CR LF, a lone CR or LF, or one of Unicode's line and paragraph separators.
    QString text() const;
    void setText(QString text);

protected:
    // Pasted and dropped text goes in as setText puts it.
    void insertFromMimeData(const QMimeData* source) override;
    // Where the width changes, Qt forgets every line; the lines that blocks hold are counted again.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts a text in the document's form into the document.
    void setDocumentText(QString text);

    // The text as set, while the document is unchanged since, where it holds a separator: the
    // document holds each separator as a line break and cannot tell which it was.
    QString m_setText;
    bool m_holdsSetText = false;
};

} // namespace platform
