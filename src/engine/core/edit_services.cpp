#include "engine/core/edit_services.hpp"

namespace ko::engine {

namespace {

// The services installed by start-up; tests install their own.
EditServices g_services;

} // namespace

EditServices& edit_services() {
    return g_services;
}

void reset_edit_services() {
    g_services = EditServices{};
}

} // namespace ko::engine
