/*
 * Shows a match list that an engine search fills while it runs. A timer polls the list, the model
 * announces the newly arrived rows, and a delegate paints each row with its hits highlighted. The
 * title follows the list's running title; when the list reports that it has finished, the timer
 * stops, Save is enabled and the engine is told that the listing ended. Choosing a row or saving
 * hands the row to the engine and posts a menu command into the key input, unless the input is
 * busy. Closing, Esc and destruction all ask the list to stop.
 */
#include "frontend/qt/match_list_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/core/command_codes.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "frontend/qt/frontend_context.hpp"
#include "frontend/qt/win1252.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::frontend {

namespace {

constexpr int kFollowMilliseconds = 50;
constexpr int kFirstRowsMilliseconds = 10;
constexpr int kChooseDelay = 100; // the double-click is done before the entry is opened

struct ShownEntry {
    QString text;
    QVariantList hits; // pairs of start and length in characters of `text`
};

// The row's text: the path in the locale's encoding, the line in Windows-1252; the hit
// ranges moved to the characters they cover.
ShownEntry shown_entry(const engine::MatchList& list, int row) {
    std::vector<search::HitRange> hits;
    const std::string shown = list.shown_text(static_cast<std::size_t>(row), &hits);
    const engine::MatchEntry entry = list.entry(static_cast<std::size_t>(row));
    // The shown text is a prefix followed by the entry's own text, so the prefix is whatever is
    // left. For example, 20 shown bytes with an entry text of 14 bytes give 6 prefix bytes; a
    // shown text shorter than the entry text gives 0.
    const std::size_t prefix_bytes = shown.size() - std::min(shown.size(), entry.text.size());
    ShownEntry result;
    // File lists convert the prefix as a file name; other lists take it byte for byte as Latin-1.
    result.text = list.kind() == engine::MatchListKind::files
                      ? file_name_text(std::string_view(shown).substr(0, prefix_bytes))
                      : QString::fromLatin1(shown.data(), static_cast<qsizetype>(prefix_bytes));
    const auto prefix_chars = result.text.size();
    // Each byte of the entry text becomes exactly one character, so byte offsets inside it equal
    // character offsets.
    for (std::size_t i = prefix_bytes; i < shown.size(); ++i)
        result.text += ansi_char(static_cast<unsigned char>(shown[i]));
    for (const search::HitRange& hit : hits) {
        // Hit offsets count bytes of the shown text. Shifting them by the difference between
        // prefix characters and prefix bytes gives character positions: with a 6-byte prefix
        // decoded as 5 characters, a hit at byte 10 starts at character 9. Each hit is stored as a
        // point of start and length.
        const auto start = prefix_chars + hit.offset - static_cast<qsizetype>(prefix_bytes);
        result.hits << QVariant(QPoint(static_cast<int>(start), hit.length));
    }
    return result;
}

} // namespace

MatchListModel::MatchListModel(std::shared_ptr<engine::MatchList> list, QObject* parent)
    : QAbstractListModel(parent), m_list(std::move(list)) {}

int MatchListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows;
}

QVariant MatchListModel::data(const QModelIndex& index, int role) const {
    // Rows beyond m_rows may already exist in the list but have not been announced to the view
    // yet.
    if (!index.isValid() || index.row() >= m_rows) return {};
    if (role != Qt::DisplayRole && role != HitsRole) return {};
    // The text and the hits are rebuilt from the list on every request; nothing is cached.
    const ShownEntry entry = shown_entry(*m_list, index.row());
    if (role == Qt::DisplayRole) return entry.text;
    return entry.hits;
}

void MatchListModel::take_new_rows() {
    const auto size = static_cast<int>(m_list->size());
    // The row count only grows; a list that reports no more rows than before leaves the model as
    // it is.
    if (size <= m_rows) return;
    beginInsertRows(QModelIndex(), m_rows, size - 1);
    m_rows = size;
    endInsertRows();
}

void HitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the background, selection and focus without the text, which is then drawn
    // below in pieces.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // The text starts 3 pixels in from each side of the item.
    const QRect area = opt.rect.adjusted(3, 0, -3, 0);
    const QFontMetrics metrics(opt.font);
    const QVariantList hits = index.data(MatchListModel::HitsRole).toList();
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette& palette = opt.palette;
    const QColor normal = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // The text in pieces: plain, then each hit on the highlight colour.
    int x = area.left();
    int done = 0;
    const auto draw = [&](int from, int to, bool hit) {
        if (to <= from) return;
        const QString piece = text.mid(from, to - from);
        const int width = metrics.horizontalAdvance(piece);
        if (hit) {
            painter->fillRect(QRect(x, area.top(), width, area.height()),
                              palette.color(selected ? QPalette::Base : QPalette::Highlight));
            painter->setPen(palette.color(selected ? QPalette::Text : QPalette::HighlightedText));
        } else {
            painter->setPen(normal);
        }
        painter->drawText(QRect(x, area.top(), width, area.height()),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, piece);
        x += width;
    };
    for (const QVariant& value : hits) {
        const QPoint hit = value.toPoint();
        // Clamping keeps the pieces in order and inside the text. A hit that starts before the
        // previous one ended starts where that one ended, and a hit past the end of the text
        // becomes empty.
        const int start = std::clamp(hit.x(), done, static_cast<int>(text.size()));
        const int end = std::clamp(hit.x() + hit.y(), start, static_cast<int>(text.size()));
        draw(done, start, false);
        draw(start, end, true);
        done = end;
    }
    // Whatever follows the last hit is drawn plain.
    draw(done, static_cast<int>(text.size()), false);
    painter->restore();
}

MatchListWindow::MatchListWindow(std::shared_ptr<engine::MatchList> list, FrontendContext& ctx,
                                 QWidget* parent)
    : QDialog(parent), m_list(std::move(list)), m_ctx(ctx) {
    setObjectName(QStringLiteral("IDD_FINDALL"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(file_name_text(m_list->title()));
    m_model = new MatchListModel(m_list, this);
    m_view = new QListView(this);
    m_view->setModel(m_model);
    // The delegate is a child of the view and is deleted with it.
    m_view->setItemDelegate(new HitDelegate(m_view));
    m_view->setUniformItemSizes(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    m_view->setFont(font);
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        // The single shot runs in this window's context, so it is dropped if the window is deleted
        // before the delay ends.
        QTimer::singleShot(kChooseDelay, this, [this, row] { choose(row); });
    });
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) {
        // Enter chooses at once; a double-click is handled above.
        if (!m_view->hasFocus() || QApplication::mouseButtons() != Qt::NoButton) return;
        choose(index.row());
    });
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setEnabled(false);
    // Neither button becomes the dialog's default, so Enter reaches the list as an activation.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] { post(engine::MATCH_SAVE, 0); });
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    resize(640, 300);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MatchListWindow::follow);
    m_timer->start(kFollowMilliseconds);
    // The first poll runs right away instead of waiting for the first tick.
    follow();
}

MatchListWindow::~MatchListWindow() {
    m_list->request_stop();
}

void MatchListWindow::follow() {
    m_model->take_new_rows();
    // m_ended ensures that the end of the listing is handled only once.
    if (m_ended) return;
    // The title counts the entries while they arrive.
    const QString title = file_name_text(m_list->running_title());
    if (title != windowTitle()) setWindowTitle(title);
    if (!m_list->finished()) {
        // Progress is shown at most once per kFollowMilliseconds, however often the faster
        // first-rows interval fires.
        if (!m_progress_shown.isValid() || m_progress_shown.elapsed() >= kFollowMilliseconds) {
            engine::show_listing_progress(*m_list);
            m_progress_shown.start();
        }
        // Until the first rows arrive the list is looked at more often, so that they show at
        // once; then at a steady pace.
        m_timer->setInterval(m_model->rowCount() == 0 ? kFirstRowsMilliseconds
                                                      : kFollowMilliseconds);
        return;
    }
    // Rows are taken again, because the list may have grown between the first take and the
    // finished check.
    m_model->take_new_rows();
    setWindowTitle(file_name_text(m_list->running_title()));
    m_ended = true;
    m_timer->stop();
    // Save becomes available only once the listing is complete.
    m_save->setEnabled(true);
    engine::end_of_listing(*m_list);
}

void MatchListWindow::choose(int row) {
    // Rows outside the announced range are ignored.
    if (row < 0 || row >= m_model->rowCount()) return;
    post(engine::MATCH_CHOOSE, static_cast<std::size_t>(row));
}

void MatchListWindow::post(int command, std::size_t index) {
    // While the engine is busy, the request is dropped and not queued.
    if (m_ctx.input.busy) return;
    // The row is handed to the engine first; the posted command itself only names the action.
    engine::request_match_action(m_list, index);
    keys::post_menu_command(m_ctx.input.keys, command);
}

void MatchListWindow::closeEvent(QCloseEvent* event) {
    // Stopping here covers the Close button and the window system's close; the destructor asks
    // again.
    m_list->request_stop();
    QDialog::closeEvent(event);
}

void MatchListWindow::reject() {
    // Esc stops a running search and closes the window.
    m_list->request_stop();
    // reject on its own only hides the dialog; close follows, so the window is really closed and,
    // with WA_DeleteOnClose, deleted.
    QDialog::reject();
    close();
}

} // namespace ko::frontend
