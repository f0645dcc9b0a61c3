#include "support/memory_state_store.h"

namespace zw::test {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class MemoryRunMemory : public RunMemory, RunRecordWriter {
 public:
  MemoryRunMemory(MemoryStateStore& store, MemoryStateStore::Place source,
                  MemoryStateStore::Place dest)
      : store_(store), source_(std::move(source)), dest_(std::move(dest)) {}

  bool Knows(std::string_view relative) override {
    const auto it = store_.destinations.find(dest_);
    const std::string path(relative);
    return it != store_.destinations.end() && it->second.held.count(path) > 0 &&
           it->second.unconfirmed.count(path) == 0;
  }
  bool HoldsUnconfirmed() override {
    const auto it = store_.destinations.find(dest_);
    return it != store_.destinations.end() && !it->second.unconfirmed.empty();
  }
  bool HeldFingerprint(PathSetFingerprint& fingerprint) override {
    const auto it = store_.destinations.find(dest_);
    if (it == store_.destinations.end() || !it->second.fingerprint) return false;
    fingerprint = *it->second.fingerprint;
    return true;
  }
  void ForEachStamp(
      const std::function<void(std::string_view, const platform::FileStamp&)>& visit) override {
    const auto it = store_.sources.find(source_);
    if (it == store_.sources.end()) return;
    for (const auto& [path, stamp] : it->second) visit(path, stamp);
  }
  std::error_code Write(const std::function<void(RunRecordWriter&)>& fill) override {
    ++store_.writes;
    if (store_.writeError) return store_.writeError;
    fill(*this);
    return {};
  }

  void RecordHeld(std::string_view relative) override {
    ++store_.heldRecords;
    store_.destinations[dest_].held.emplace(relative);
  }
  void RecordCopied(std::string_view relative) override {
    ++store_.heldRecords;
    MemoryStateStore::Destination& destination = store_.destinations[dest_];
    if (destination.held.emplace(relative).second) destination.unconfirmed.emplace(relative);
  }
  void ConfirmCopies() override { store_.destinations[dest_].unconfirmed.clear(); }
  void ForgetUnconfirmed() override {
    MemoryStateStore::Destination& destination = store_.destinations[dest_];
    for (const std::string& path : destination.unconfirmed) destination.held.erase(path);
    destination.unconfirmed.clear();
  }
  void ForgetHeld(std::string_view relative) override {
    store_.destinations[dest_].held.erase(std::string(relative));
    store_.destinations[dest_].unconfirmed.erase(std::string(relative));
  }
  void ForgetAllHeld() override {
    store_.destinations[dest_].held.clear();
    store_.destinations[dest_].unconfirmed.clear();
  }
  void SetHeldFingerprint(const PathSetFingerprint& fingerprint) override {
    store_.destinations[dest_].fingerprint = fingerprint;
  }
  void SetStamp(std::string_view relative, const platform::FileStamp& stamp) override {
    store_.sources[source_][std::string(relative)] = stamp;
  }
  void RemoveStamp(std::string_view relative) override {
    store_.sources[source_].erase(std::string(relative));
  }

 private:
  MemoryStateStore& store_;
  MemoryStateStore::Place source_, dest_;
};

}  // namespace

std::unique_ptr<RunMemory> MemoryStateStore::OpenRun(const platform::FileSystemPlace& source,
                                                     const platform::FileSystemPlace& dest) {
  ++runsOpened;
  return std::make_unique<MemoryRunMemory>(*this, Place{source.identity, source.folder},
                                           Place{dest.identity, dest.folder});
}

std::set<std::string> MemoryStateStore::HeldAt(const std::string& folderSuffix) const {
  for (const auto& [place, destination] : destinations)
    if (EndsWith(place.second, folderSuffix)) return destination.held;
  return {};
}

std::set<std::string> MemoryStateStore::UnconfirmedAt(const std::string& folderSuffix) const {
  for (const auto& [place, destination] : destinations)
    if (EndsWith(place.second, folderSuffix)) return destination.unconfirmed;
  return {};
}

std::map<std::string, platform::FileStamp> MemoryStateStore::StampsAt(
    const std::string& folderSuffix) const {
  for (const auto& [place, stamps] : sources)
    if (EndsWith(place.second, folderSuffix)) return stamps;
  return {};
}

}  // namespace zw::test
