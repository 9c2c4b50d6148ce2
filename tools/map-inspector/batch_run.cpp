/*
 * Runs each item's verb in a forked child and brings the result back over a pipe. The child has
 * only a copy of the parent's memory, so RunChild sends everything as bytes: two texts with their
 * lengths, then the encoded row. RunBatch starts children, polls their pipes and gathers the bytes
 * with ReadSome; at the end of a pipe Finish reaps the child and Received turns the bytes into an
 * outcome. Outcomes may be ready in any order and are held until those before them have been
 * handed on.
 */
#include "batch_run.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mapinspect {

namespace {

constexpr char kPrefix[] = "tessary-map: ";

// write may take only part of the bytes, so the loop goes on from where it stopped; an interrupted
// call is tried again.
bool WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// The outcome of a map that never ran, or whose run ended without a word.
MapOutcome Failed(const std::string& reason) {
  MapOutcome o;
  o.err = kPrefix + reason + "\n";
  o.row.status = 2;
  o.row.reason = reason;
  return o;
}

// The reason a failed run gave on its standard error: its last line, less
// the tool's prefix.
std::string ReasonIn(const std::string& err) {
  std::string text = err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t start = text.rfind('\n');
  if (start != std::string::npos) text = text.substr(start + 1);
  // sizeof counts the closing zero of kPrefix, hence the - 1. "tessary-map: no entities" becomes
  // "no entities".
  if (text.compare(0, sizeof kPrefix - 1, kPrefix) == 0) text = text.substr(sizeof kPrefix - 1);
  return text;
}

// In the child: the verb's run, written to fd as the outcome's status,
// output, error and row.
[[noreturn]] void RunChild(const BatchItem& item, const MapVerb& verb, int fd) {
  MapOutcome o;
  int status = 2;
  // The captures are nested, so both streams are caught during the one run of the verb.
  o.out = Captured(1, [&] { o.err = Captured(2, [&] { status = verb(item, &o.row); }); });
  o.row.status = status;
  struct stat info;
  // A count still below 0 was not filled by the verb; the file's size stands in.
  if (o.row.bytes < 0 && stat(item.map.c_str(), &info) == 0) o.row.bytes = info.st_size;
  if (status >= 2 && o.row.reason.empty()) o.row.reason = ReasonIn(o.err);
  // "ok\n" is sent as "3:ok\n" and an empty text as "0:". With the length in front, the text
  // itself may hold colons and newlines.
  const std::string out = std::to_string(o.out.size()) + ":" + o.out;
  const std::string err = std::to_string(o.err.size()) + ":" + o.err;
  // _exit skips the exit handlers and stdio buffers inherited from the parent. Status 3 makes
  // Received drop a result that was not sent whole.
  _exit(WriteAll(fd, out + err + Encode(o.row)) ? 0 : 3);
}

// The outcome a child sent, or why there is none.
MapOutcome Received(const std::string& bytes, int waitStatus) {
  // Looked at first: a child killed by a signal is reported as such, whatever bytes it sent.
  if (WIFSIGNALED(waitStatus))
    return Failed(std::string("the run stopped: ") + strsignal(WTERMSIG(waitStatus)));
  MapOutcome o;
  size_t at = 0;
  for (std::string* text : {&o.out, &o.err}) {
    const size_t colon = bytes.find(':', at);
    if (colon == std::string::npos) return Failed("the run ended without its result");
    const unsigned long long length = std::strtoull(bytes.c_str() + at, nullptr, 10);
    // Compared by subtraction, so a huge length cannot overflow the sum. For "3:ok\n0:" the first
    // colon is at 1, the text is taken from 2, and the next length starts at 5.
    if (length > bytes.size() - colon - 1) return Failed("the run ended without its result");
    *text = bytes.substr(colon + 1, length);
    at = colon + 1 + length;
  }
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0 || !Decode(bytes.substr(at), &o.row))
    return Failed("the run ended without its result");
  return o;
}

struct Child {
  size_t index;
  pid_t pid;
  int fd;
  std::string bytes;
};

bool Start(const std::vector<BatchItem>& items, size_t index, const MapVerb& verb, Child* child) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  // Text still buffered at the fork would be copied into the child, and the flush in Captured
  // would print it a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) {
    close(ends[0]);
    // RunChild does not return, so the child never reaches the parent's code below.
    RunChild(items[index], verb, ends[1]);
  }
  // The parent must drop its writing end, or read would never report the end of the pipe. Doing it
  // before the next fork keeps later children from inheriting it.
  close(ends[1]);
  *child = Child{index, pid, ends[0], {}};
  return true;
}

// Reads what is there; true once the child closed its end.
bool ReadSome(Child* child) {
  char chunk[65536];
  // One read a call, so a child with much to say does not hold up the others. An error other than
  // the two below counts as the end, and Received then judges what came.
  const ssize_t n = read(child->fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n > 0) {
    child->bytes.append(chunk, static_cast<size_t>(n));
    return false;
  }
  return true;
}

MapOutcome Finish(Child* child) {
  close(child->fd);
  int status = 0;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  return Received(child->bytes, status);
}

}  // namespace

std::string Captured(int fd, const std::function<void()>& run) {
  std::FILE* stream = fd == 1 ? stdout : stderr;
  std::fflush(stream);
  // A file in memory, unlike a pipe, needs no reader while run() writes, so long output cannot
  // block it. A temporary file is the second choice.
  int sink = memfd_create("tessary-map-output", 0);
  std::FILE* spare = nullptr;
  if (sink < 0) {
    spare = std::tmpfile();
    sink = spare != nullptr ? dup(fileno(spare)) : -1;
  }
  const int saved = dup(fd);
  if (sink < 0 || saved < 0 || dup2(sink, fd) < 0) {
    // Nothing to catch it in: the output goes where it went.
    if (sink >= 0) close(sink);
    if (saved >= 0) close(saved);
    if (spare != nullptr) std::fclose(spare);
    run();
    return std::string();
  }
  run();
  // Must come before descriptor fd is put back, or the buffered text would go to the real stream.
  std::fflush(stream);
  dup2(saved, fd);
  close(saved);
  std::string text;
  char chunk[65536];
  ssize_t n;
  off_t at = 0;
  // pread keeps its own offset; the position of sink itself stands after the text just written.
  while ((n = pread(sink, chunk, sizeof chunk, at)) > 0) {
    text.append(chunk, static_cast<size_t>(n));
    at += n;
  }
  close(sink);
  if (spare != nullptr) std::fclose(spare);
  return text;
}

int UsableCores() {
  cpu_set_t set;
  // The affinity mask may allow fewer processors than are online, so it is asked first.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void RunBatch(const std::vector<BatchItem>& items, int jobs, const MapVerb& verb,
              const std::function<void(size_t index, const MapOutcome& outcome)>& done) {
  std::vector<MapOutcome> outcomes(items.size());
  std::vector<bool> finished(items.size(), false);
  std::vector<Child> running;
  // next is the first item not yet started, shown the first not yet passed to done; shown never
  // passes next.
  size_t next = 0, shown = 0;
  if (jobs < 1) jobs = UsableCores();
  while (shown < items.size()) {
    while (next < items.size() && running.size() < static_cast<size_t>(jobs)) {
      const size_t i = next++;
      Child child;
      // A refused item takes no place among the running children, so the loop goes straight on to
      // the next one.
      if (!items[i].refusal.empty()) {
        outcomes[i] = Failed(items[i].refusal);
        finished[i] = true;
      } else if (Start(items, i, verb, &child)) {
        running.push_back(std::move(child));
      } else {
        outcomes[i] = Failed(std::string("cannot start the run of ") + items[i].map + ": " + std::strerror(errno));
        finished[i] = true;
      }
    }
    if (!running.empty()) {
      std::vector<pollfd> fds;
      for (const Child& c : running) fds.push_back(pollfd{c.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
        std::perror("tessary-map: poll");
        return;
      }
      // Backwards, because erase moves the later entries down: those still to be visited keep
      // their place, and fds[k] still belongs to running[k].
      for (size_t k = running.size(); k-- > 0;) {
        // revents is also set when the child has closed its end, even with nothing left to read;
        // ReadSome then sees the end.
        if (fds[k].revents == 0 || !ReadSome(&running[k])) continue;
        outcomes[running[k].index] = Finish(&running[k]);
        finished[running[k].index] = true;
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    // If item 2 ends before item 1, it waits here; once item 1 is finished both are passed on in
    // one go.
    for (; shown < items.size() && finished[shown]; ++shown) {
      done(shown, outcomes[shown]);
      outcomes[shown] = MapOutcome();   // printed: its memory can go
    }
  }
}

}  // namespace mapinspect
