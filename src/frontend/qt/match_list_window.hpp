#pragma once
// The result window of a list all or a find in files: modeless, one row per line with a hit,
// the hits highlighted. It follows a list that fills in the background (progress on the
// message line, Save enabled at the end); a double-click chooses an entry and Save writes
// the list, both handed to the engine as commands through the input slots. Closing the
// window, or Esc in it, stops a running find in files.

#include <QAbstractListModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "engine/search/match_list.hpp"

class QListView;
class QPushButton;
class QTimer;

namespace ko::frontend {

struct FrontendContext;

// The rows of a match list; the hit ranges of a row are item data (HitsRole), offsets into
// the displayed text.
class MatchListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int HitsRole = Qt::UserRole + 1;

    explicit MatchListModel(std::shared_ptr<engine::MatchList> list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Takes in the rows the search added since the last call.
    void take_new_rows();

  private:
    std::shared_ptr<engine::MatchList> m_list;
    int m_rows = 0;
};

// Draws a row with its hit ranges in the highlight colours.
class HitDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class MatchListWindow : public QDialog {
    Q_OBJECT
  public:
    MatchListWindow(std::shared_ptr<engine::MatchList> list, FrontendContext& ctx, QWidget* parent);
    ~MatchListWindow() override;

    QListView* view() const { return m_view; }
    QPushButton* save_button() const { return m_save; }
    const std::shared_ptr<engine::MatchList>& list() const { return m_list; }
    // Hands entry `row` to the engine (as the double-click does, 100 ms later).
    void choose(int row);
    // Looks at the search: new rows, the progress message, the end.
    void follow();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void post(int command, std::size_t index);

    std::shared_ptr<engine::MatchList> m_list;
    FrontendContext& m_ctx;
    MatchListModel* m_model = nullptr;
    QListView* m_view = nullptr;
    QPushButton* m_save = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_progress_shown; // the progress message is renewed at the steady pace
    bool m_ended = false;
};

} // namespace ko::frontend
