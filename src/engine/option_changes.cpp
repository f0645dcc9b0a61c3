#include "engine/option_changes.h"

#include <span>
#include <variant>

namespace zw {

namespace {

template <typename Model>
void CopyChanged(std::span<const OptionKey<Model>> keys, const Model& before, const Model& after,
                 Model& into) {
  for (const OptionKey<Model>& key : keys) {
    std::visit(
        [&](auto field) {
          if (before.*field != after.*field) into.*field = after.*field;
        },
        key.field);
  }
}

}  // namespace

void CopyChangedOptions(const MainWindowOptions& before, const MainWindowOptions& after,
                        MainWindowOptions& into) {
  CopyChanged(MainWindowKeys(), before, after, into);
}

void CopyChangedOptions(const SettingsOptions& before, const SettingsOptions& after,
                        SettingsOptions& into) {
  CopyChanged(SettingsKeys(), before, after, into);
}

}  // namespace zw
