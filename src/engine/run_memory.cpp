#include "engine/run_memory.h"

#include <algorithm>
#include <cerrno>

#include "common/error_text.h"
#include "engine/run_context.h"
#include "engine/transfer.h"

namespace zw {

namespace {

// Without it nothing of a run is recorded, and a copy failing because its source
// keeps no attributes fails as it did.
bool HasMemory(const RunContext& ctx) { return ctx.memory.memory != nullptr; }

PathSetFingerprint FingerprintOf(const FileTable& table, std::size_t count) {
  PathSetFingerprint fingerprint;
  for (std::size_t i = 0; i < count; ++i) {
    ++fingerprint.count;
    fingerprint.hash += PathHash(table.RecordedPath(i));
  }
  return fingerprint;
}

// Clears the archive bit of the source files whose stamp in the store still holds.
void LendStoredArchiveStates(RunContext& ctx) {
  RunState& state = ctx.state;
  FileTable& source = state.SourceFiles;
  // Only a complete scan of every file shows which stamped files are gone; a filtered
  // job sees part of the source, which other jobs may back up.
  const bool seesAll =
      state.SourceScanComplete && !ctx.options.negateFilter && ctx.options.filter == "*.*";
  std::string path;
  ctx.memory.memory->ForEachStamp([&](std::string_view relative, const platform::FileStamp& stamp) {
    const std::int64_t found = source.Find(relative);
    if (found < 0 || source.RecordedPath(static_cast<std::size_t>(found)) != relative) {
      if (found < 0 && seesAll) ctx.memory.vanishedStamps.emplace_back(relative);
      return;
    }
    const auto j = static_cast<std::size_t>(found);
    const std::uint32_t attributes = source.Attributes(j);
    if ((attributes & platform::kArchive) == 0 || (attributes & platform::kDirectory) != 0) return;
    platform::FileStamp now;
    if (!JoinEntryPath(path, state.SourceRoot, relative) || ctx.fs.StampOf(path, now) ||
        now != stamp)
      return;
    source.SetAttributes(j, attributes & ~std::uint32_t{platform::kArchive});
  });
}

}  // namespace

std::uint64_t PathHash(std::string_view path) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, then a final mix
  for (const unsigned char c : path) h = (h ^ c) * 0x100000001b3ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

void OpenRunMemory(RunContext& ctx) {
  ctx.memory = {};
  if (!ctx.store) return;
  const RunState& state = ctx.state;
  platform::FileSystemPlace source, dest;
  if (ctx.fs.PlaceOf(state.SourceRoot, source) || ctx.fs.PlaceOf(state.DestRoot, dest)) return;
  ctx.memory.memory = ctx.store->OpenRun(source, dest);
  if (!HasMemory(ctx)) return;
  ctx.memory.historyVoid = state.BackupCount > 0;
  ctx.memory.destScanned = state.DestFiles.Count();
  LendStoredArchiveStates(ctx);
}

bool DestinationOnceHeld(const RunContext& ctx, std::size_t sourceEntry) {
  return HasMemory(ctx) && !ctx.memory.historyVoid &&
         ctx.memory.memory->Knows(ctx.state.SourceFiles.RecordedPath(sourceEntry));
}

bool KeepArchiveResetInStore(RunContext& ctx, std::size_t sourceEntry, const std::string& source,
                             std::error_code error, const platform::CopiedVersion& copied) {
  if (!HasMemory(ctx) ||
      (error != std::errc::operation_not_supported && error != std::errc::read_only_file_system))
    return false;
  platform::FileStamp stamp;
  if (ctx.fs.StampOf(source, stamp)) return false;
  // Only the version the copy read is backed up: a source changed since keeps its bit.
  if (copied.known &&
      (stamp.size != copied.size ||
       stamp.mtimeNs !=
           static_cast<std::int64_t>(copied.mtime.tv_sec) * 1000000000 + copied.mtime.tv_nsec))
    return false;
  ctx.memory.keptStamps.push_back({static_cast<std::uint32_t>(sourceEntry), stamp});
  return true;
}

void NoteFailedCopy(RunContext& ctx) {
  if (HasMemory(ctx))
    ctx.memory.failedCopies.push_back(static_cast<std::uint32_t>(ctx.state.DestFiles.Count() - 1));
}

void NoteDeletion(RunContext& ctx, Side side, std::size_t i) {
  if (!HasMemory(ctx)) return;
  (side == Side::Source ? ctx.memory.deletedSource : ctx.memory.deletedDest)
      .push_back(static_cast<std::uint32_t>(i));
}

std::string RecordRun(RunContext& ctx, bool realRun) {
  RunMemoryState memory = std::move(ctx.memory);
  ctx.memory = {};
  if (!realRun || !memory.memory) return {};
  const FileTable& dest = ctx.state.DestFiles;
  const FileTable& source = ctx.state.SourceFiles;
  std::sort(memory.failedCopies.begin(), memory.failedCopies.end());
  // What the scan found needs recording only where the destination changed since the
  // last run: a run that finds what the last one left records its copies alone, and
  // one that changed nothing writes nothing. Such a scan also found every copy that
  // run made, as the fingerprint it left counts them: they are confirmed.
  const PathSetFingerprint scanned = FingerprintOf(dest, memory.destScanned);
  PathSetFingerprint last;
  const bool unchanged =
      !memory.historyVoid && memory.memory->HeldFingerprint(last) && last == scanned;
  const bool unconfirmed = memory.memory->HoldsUnconfirmed();
  const bool confirms = unchanged && unconfirmed;
  const bool copied = memory.failedCopies.size() < dest.Count() - memory.destScanned;
  if (unchanged && !confirms && !copied && memory.deletedDest.empty() &&
      memory.deletedSource.empty() && memory.keptStamps.empty() && memory.vanishedStamps.empty())
    return {};
  const std::error_code error = memory.memory->Write([&](RunRecordWriter& writer) {
    if (memory.historyVoid) writer.ForgetAllHeld();
    if (confirms) writer.ConfirmCopies();
    if (!unchanged) {
      if (unconfirmed) writer.ForgetUnconfirmed();
      for (std::size_t i = 0; i < memory.destScanned; ++i) writer.RecordHeld(dest.RecordedPath(i));
    }
    PathSetFingerprint held = scanned;
    for (const std::uint32_t i : memory.deletedDest) {
      writer.ForgetHeld(dest.RecordedPath(i));
      --held.count;
      held.hash -= PathHash(dest.RecordedPath(i));
    }
    // No sync makes the copies durable: a power cut may take one back, so that it
    // vouches for nothing until a later scan finds it.
    for (std::size_t i = memory.destScanned; i < dest.Count(); ++i) {
      if (std::binary_search(memory.failedCopies.begin(), memory.failedCopies.end(), i)) continue;
      const std::string_view path = dest.RecordedPath(i);
      writer.RecordCopied(path);
      // A copy over a file the scan found adds nothing to what the destination holds.
      const std::int64_t before = dest.FindScanned(path);
      if (before >= 0 && static_cast<std::size_t>(before) < memory.destScanned) continue;
      ++held.count;
      held.hash += PathHash(path);
    }
    writer.SetHeldFingerprint(held);
    for (const std::uint32_t j : memory.deletedSource) {
      writer.ForgetHeld(source.RecordedPath(j));
      writer.RemoveStamp(source.RecordedPath(j));
    }
    for (const RunMemoryState::KeptStamp& kept : memory.keptStamps)
      writer.SetStamp(source.RecordedPath(kept.entry), kept.stamp);
    for (const std::string& relative : memory.vanishedStamps) writer.RemoveStamp(relative);
  });
  if (!error) return {};
  // The next run then knows less than this one did: it copies again what it cannot
  // vouch for, and the source deletion pass spares it.
  std::string line = "Zustandsdatenbank nicht geschrieben: " + ctx.store->Location() + ": " +
                     GermanErrorText(error);
  ctx.Log(line);
  return line;
}

}  // namespace zw
