#include "engine/recorded_walk.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/platform/processors.h"
#include "common/platform/stop_signal.h"
#include "common/strings.h"
#include "engine/tree_recording.h"
#include "engine/versions.h"

namespace zw {

using platform::DirEntry;
using platform::EntryKind;

namespace {

WalkOutcome RecordSequentially(platform::FileSystem& fs, std::string& path,
                               platform::DosBits dosBits, TreeRecording& recording,
                               std::vector<std::string>* unreadable) {
  return WalkTree(
      fs, path, [&](const std::string& current) { recording.BeginFolder(current); },
      [&](std::string&, const DirEntry& e) {
        if (e.kind == EntryKind::Directory) return !recording.Cancelled();
        DirEntry kept = e;
        if (ListedAttributes(e, kept.attributes)) recording.AddFile(kept);
        return false;
      },
      dosBits, unreadable);
}

// The walk with helpers. Folders are the work items: whoever takes one enumerates it
// whole into its node (files, subfolders found, error), and the calling thread, the
// emitter, writes the nodes into the recording in the sequential order, taking on
// itself the next folder it needs when no helper has started on it. Pending folders
// are handed out in the emitter's order, earliest first (however the helpers' folders
// finish), so the helpers work just ahead of the emitter and what they hold
// enumerated but not yet recorded stays small; beyond a bound they wait.
class ParallelWalk {
 public:
  ParallelWalk(platform::FileSystem& fs, platform::DosBits dosBits, TreeRecording& recording,
               std::size_t aheadBytes)
      : fs_(fs), dosBits_(dosBits), recording_(recording), aheadBytes_(aheadBytes) {}
  ParallelWalk(const ParallelWalk&) = delete;
  ParallelWalk& operator=(const ParallelWalk&) = delete;
  ~ParallelWalk() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    workReady_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }

  // Walks top (ending in "/").
  WalkOutcome Run(std::string top, unsigned helpers, std::vector<std::string>* unreadable);

 private:
  struct File {
    std::size_t nameEnd;  // in Folder::names, where the previous file's name ends
    std::uint32_t attributes;
    std::int64_t size;
    std::timespec mtime;
  };
  enum class State : std::uint8_t { Pending, Taken, Done };
  struct Folder {
    Folder(std::string_view n, Folder* up, std::size_t at)
        : name(n), parent(up), index(at), depth(up ? up->depth + 1 : 0) {}
    // The top folder's path (ending in "/"), else the name alone: full paths in every
    // node would grow with the square of a deep chain's depth.
    std::string name;
    // Where the folder is in the tree: its parent's node and its place among the
    // parent's subfolders.
    Folder* parent;
    std::size_t index;
    std::size_t depth;
    // Filled by the thread that took the folder; read by the emitter once Done.
    std::string names;
    std::vector<File> files;
    std::vector<std::unique_ptr<Folder>> subfolders;  // in the order found
    std::error_code error;
    std::exception_ptr failure;
    bool skipped = false;  // not enumerated: the walk was stopped
    State state = State::Pending;
    std::size_t Bytes() const { return names.capacity() + files.capacity() * sizeof(File); }
  };

  // Whether the walk's order visits a before b: a subfolder before its later siblings
  // and their subfolders.
  struct Earlier {
    bool operator()(const Folder* a, const Folder* b) const {
      if (a == b) return false;
      while (a->depth > b->depth) {
        a = a->parent;
        if (a == b) return false;  // b holds a
      }
      while (b->depth > a->depth) {
        b = b->parent;
        if (a == b) return true;  // a holds b
      }
      while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
      }
      return a->index < b->index;
    }
  };

  // The path of folder, ending in "/"; its parents are alive while it is not emitted.
  static void PathOf(const Folder& folder, std::string& path);
  void Help();
  // Enumerates folder into its node, or with direct (the emitter's own folder, next in
  // the recording) its files straight into the recording.
  void Enumerate(Folder& folder, const std::string& path, bool direct);
  void Finished(Folder& folder);
  void Emit(const Folder& folder, const std::string& path);

  platform::FileSystem& fs_;
  const platform::DosBits dosBits_;
  TreeRecording& recording_;
  const std::size_t aheadBytes_;

  std::mutex mutex_;
  std::condition_variable workReady_;   // for helpers: a folder pending, or memory freed
  std::condition_variable folderDone_;  // for the emitter
  std::set<Folder*, Earlier> pending_;  // owned by their parents' nodes
  std::size_t held_ = 0;                // bytes of folders done, not yet emitted
  bool stop_ = false;
  std::unique_ptr<Folder> root_;
  std::vector<std::thread> helpers_;
};

void ParallelWalk::PathOf(const Folder& folder, std::string& path) {
  std::vector<const Folder*> chain;
  for (const Folder* f = &folder; f; f = f->parent) chain.push_back(f);
  path.clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path.append((*it)->name);
    if ((*it)->parent) path.push_back('/');
  }
}

void ParallelWalk::Help() {
  std::string path;
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return stop_ || (!pending_.empty() && held_ < aheadBytes_); });
    if (stop_) return;
    Folder* folder = *pending_.begin();
    pending_.erase(pending_.begin());
    folder->state = State::Taken;
    lock.unlock();
    if (recording_.Cancelled() || platform::StopSignalReceived()) {
      folder->skipped = true;
      Finished(*folder);
    } else {
      PathOf(*folder, path);
      Enumerate(*folder, path, false);
    }
    lock.lock();
  }
}

void ParallelWalk::Enumerate(Folder& folder, const std::string& path, bool direct) {
  try {
    folder.error = fs_.ForEachEntry(path, dosBits_, [&](const DirEntry& e) {
      if (!folder.parent && IsVersionsFolder(e)) return;
      if (e.kind == EntryKind::Directory) {
        if (!recording_.Cancelled())
          folder.subfolders.push_back(
              std::make_unique<Folder>(e.name, &folder, folder.subfolders.size()));
        return;
      }
      std::uint32_t attributes = 0;
      if (!ListedAttributes(e, attributes)) return;
      if (direct) {
        DirEntry kept = e;
        kept.attributes = attributes;
        recording_.AddFile(kept);
        return;
      }
      folder.names.append(e.name);
      folder.files.push_back(File{folder.names.size(), attributes, e.size, e.mtime});
    });
  } catch (...) {
    folder.failure = std::current_exception();
  }
  Finished(folder);
}

void ParallelWalk::Finished(Folder& folder) {
  std::size_t wake = 0;  // the folder is the emitter's once Done: nothing of it after that
  {
    const std::lock_guard lock(mutex_);
    held_ += folder.Bytes();
    folder.state = State::Done;
    // Past a failure the walk goes no further (the emitter rethrows it there).
    if (!folder.failure) {
      for (const auto& subfolder : folder.subfolders)
        pending_.insert(pending_.end(), subfolder.get());
      wake = std::min(folder.subfolders.size(), helpers_.size());
    }
  }
  // Cheap without waiters; the emitter may wait for this very folder.
  folderDone_.notify_one();
  for (std::size_t i = 0; i < wake; ++i) workReady_.notify_one();
}

void ParallelWalk::Emit(const Folder& folder, const std::string& path) {
  recording_.BeginFolder(path);
  DirEntry entry;
  std::size_t nameBegin = 0;
  for (const File& file : folder.files) {
    entry.name = std::string_view(folder.names).substr(nameBegin, file.nameEnd - nameBegin);
    entry.attributes = file.attributes;
    entry.size = file.size;
    entry.mtime = file.mtime;
    recording_.AddFile(entry);
    nameBegin = file.nameEnd;
  }
}

WalkOutcome ParallelWalk::Run(std::string top, unsigned helpers,
                              std::vector<std::string>* unreadable) {
  // Owned by the walk, not by this call: after an early end helpers may still be
  // busy with folders below it until the destructor has joined them.
  root_ = std::make_unique<Folder>(top, nullptr, 0);
  // Started before the top folder is read, so that they are ready once it is.
  // Threads that cannot be made leave more to the emitter.
  try {
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Help(); });
  } catch (const std::system_error&) {
  }

  WalkOutcome outcome = WalkOutcome::Complete;
  // The nodes of the folders emitted whose subfolders are not all emitted yet, with
  // the index of the next subfolder and the length of their path.
  struct Frame {
    Folder* folder;
    std::size_t next;
    std::size_t pathLength;
  };
  std::vector<Frame> stack;
  std::string path = std::move(top);  // of next
  for (Folder* next = root_.get(); next;) {
    const bool isTop = next == root_.get();
    // As in the sequential walk: a stop signal ends the walk before the next
    // subfolder, however large the tree.
    if (!isTop && platform::StopSignalReceived()) {
      outcome = WalkOutcome::Incomplete;
      break;
    }
    if (recording_.Cancelled()) break;
    bool emitted = false;  // enumerated straight into the recording
    {
      std::unique_lock lock(mutex_);
      if (next->state == State::Pending) {
        pending_.erase(next);
        next->state = State::Taken;
        lock.unlock();
        recording_.BeginFolder(path);
        Enumerate(*next, path, true);
        emitted = true;
        lock.lock();
      } else {
        folderDone_.wait(lock, [next] { return next->state == State::Done; });
      }
    }
    if (next->skipped) {
      outcome = WalkOutcome::Incomplete;
      break;
    }
    if (!emitted) Emit(*next, path);
    if (next->failure) std::rethrow_exception(next->failure);
    if (next->error) NoteFolderError(outcome, isTop, next->error, path, unreadable);
    bool room = false;
    {
      const std::lock_guard lock(mutex_);
      room = held_ >= aheadBytes_;
      held_ -= next->Bytes();
      room = room && held_ < aheadBytes_;
    }
    if (room) workReady_.notify_all();
    next->names = std::string();
    next->files = std::vector<File>();
    stack.push_back({next, 0, path.size()});

    next = nullptr;
    while (!stack.empty() && !next) {
      Frame& frame = stack.back();
      if (frame.next < frame.folder->subfolders.size()) {
        next = frame.folder->subfolders[frame.next++].get();
        path.resize(frame.pathLength);
        path.append(next->name).push_back('/');
      } else {
        frame.folder->subfolders.clear();
        stack.pop_back();
      }
    }
  }
  return outcome;
}

}  // namespace

WalkOutcome RecordWalk(platform::FileSystem& fs, const std::string& folder,
                       platform::DosBits dosBits, unsigned helpers, TreeRecording& recording,
                       std::vector<std::string>* unreadable, std::size_t aheadBytes) {
  std::string path = IncludeTrailingChar(folder, '/');
  if (helpers == 0) return RecordSequentially(fs, path, dosBits, recording, unreadable);
  ParallelWalk walk(fs, dosBits, recording, aheadBytes);
  return walk.Run(std::move(path), helpers, unreadable);
}

unsigned WalkHelpersPerTree() {
  // Both trees are walked at once and share the machine. Measured on 15 processors:
  // 4 to 6 helpers per tree pay, 8 are slower again (the kernel's locks of the name
  // lookups); on two, two helpers still gain a little over one, as a helper waits
  // on the disk or for the recorder now and then.
  const unsigned processors = platform::UsableProcessors();
  if (processors <= 1) return 1;
  return std::clamp(processors / 2 + 1, 2u, 6u);
}

}  // namespace zw
