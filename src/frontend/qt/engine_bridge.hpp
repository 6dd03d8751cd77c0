#pragma once
// The windows' link to the real editor engine: cells from the engine's renderer, scroll
// commands run through the command loop, window switches through the window table.

#include "frontend/qt/engine_link.hpp"

namespace ko::frontend {

class EngineBridge : public EngineLink {
  public:
    ViewCells render(engine::ChildWindow* child, int rows, int columns) override;
    void scroll(engine::ChildWindow* child, int command) override;
    void scroll_to(engine::ChildWindow* child, bool vertical, int value) override;
    bool quit_window(engine::ChildWindow* child) override;
    void activated(engine::ChildWindow* child) override;
    void resized(engine::ChildWindow* child, int rows, int columns) override;
    MenuStates menu_states() override;
    bool insert_mode() override;
    void open_recent(const std::string& name) override;
    bool is_current(engine::ChildWindow* child) override;
    bool hex_state(HexWindowState& state) override;
    hex::InspectorPanel hex_inspector(int columns, int rows, int left) override;
    bool hex_show_part(std::uint64_t index) override;
    bool hex_offer_save() override;
};

// The record number of the window shown by `child`, 0 when none.
int record_of(engine::ChildWindow* child);

} // namespace ko::frontend
