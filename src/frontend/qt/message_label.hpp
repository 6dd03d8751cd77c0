#pragma once
// The status bar's message line: it keeps the whole message and shows as much as its width
// allows, leaving out the middle of a quoted name first ("Reading file \"/home/…/a.txt\""),
// so that the start of the message and the file's own name stay in sight.

#include <QLabel>
#include <QString>

namespace ko::frontend {

class MessageLabel : public QLabel {
    Q_OBJECT
  public:
    explicit MessageLabel(QWidget* parent);
    void set_message(const QString& text);
    const QString& message() const { return m_message; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();
    QString m_message;
};

// `text` as it fits `width` pixels of `metrics`: whole, or with the middle of its quoted
// name left out, or with its own middle left out.
QString fitted_message(const QString& text, const QFontMetrics& metrics, int width);

} // namespace ko::frontend
