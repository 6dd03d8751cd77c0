#include "frontend/qt/message_label.hpp"

#include <QFontMetrics>
#include <QResizeEvent>

namespace ko::frontend {

QString fitted_message(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('"'));
    if (open >= 0 && close > open) {
        const QString before = text.left(open + 1);
        const QString after = text.mid(close);
        const QString name = text.mid(open + 1, close - open - 1);
        const int room = width - metrics.horizontalAdvance(before + after);
        // The name keeps a few characters on either side of the mark, or the whole text
        // gives up its middle instead.
        if (room >= metrics.horizontalAdvance(QStringLiteral("ab\u2026yz")))
            return before + metrics.elidedText(name, Qt::ElideMiddle, room) + after;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

MessageLabel::MessageLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The message follows the bar's width; it never widens the frame.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
}

void MessageLabel::set_message(const QString& text) {
    m_message = text;
    fit();
}

void MessageLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void MessageLabel::fit() {
    const int room = contentsRect().width() - 2 * margin() - 2 * indent() - 1;
    setText(room > 0 ? fitted_message(m_message, fontMetrics(), room) : m_message);
}

} // namespace ko::frontend
