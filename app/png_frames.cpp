#include "app/png_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/png_write.h"
#include "platform/write.h"

// Frames in flight take at most this much memory (plus their PNG files), so
// big pictures on many cores do not take gigabytes.
static const size_t IN_FLIGHT_BYTES = 256u << 20;

struct FrameSlot {
  std::vector<unsigned char> rgb;
  std::vector<unsigned char> png;
};

struct PngFrames {
  std::string folder;
  int width = 0, height = 0;
  std::vector<FrameSlot> slots;  // frame n (from 1) lives in slot n % size
  std::vector<std::thread> workers;
  std::mutex lock;
  std::condition_variable changed;
  long submitted = 0;     // frames handed over
  long next_encode = 1;   // the next frame a worker takes
  long next_write = 1;    // the next frame to reach the disk
  long written = 0;       // frames under their final names
  int worker_count = 0;
  bool closing = false;   // no more frames will come
  bool aborting = false;  // drop what is not written
  bool failed = false;
  std::string error;
};

static PngFrames pool;

// The file of frame n under a temporary name, renamed when complete; on
// failure nothing is left and *error says why.
static bool write_frame(long n, const std::vector<unsigned char>& png, std::string* error) {
  char name[64], part[64];
  snprintf(name, sizeof name, "frame-%06ld.png", n);
  snprintf(part, sizeof part, ".frame-%06ld.png.part", n);
  const std::string final_name = pool.folder + name;
  const std::string temp_name = pool.folder + part;
  const int fd = open(temp_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = "cannot write " + final_name + ": " + strerror(errno);
    return false;
  }
  int failed = platform_write_all(fd, png.data(), png.size());
  int saved = errno;
  if (close(fd) != 0 && !failed) {
    failed = -1;
    saved = errno;
  }
  if (!failed && rename(temp_name.c_str(), final_name.c_str()) != 0) {
    failed = -1;
    saved = errno;
  }
  if (failed) {
    unlink(temp_name.c_str());
    *error = "cannot write " + final_name + ": " + strerror(saved);
    return false;
  }
  return true;
}

static void fail_locked(const std::string& error) {
  if (pool.failed) return;
  pool.failed = true;
  pool.error = error;
}

// Encodes frame n outside the lock, then waits for its turn to be written.
static void worker_frame(std::unique_lock<std::mutex>& held, long n) {
  FrameSlot& slot = pool.slots[(size_t)(n % (long)pool.slots.size())];
  held.unlock();
  const bool encoded = png_encode_rgb(slot.rgb.data(), pool.width, pool.height, &slot.png) != 0;
  held.lock();
  pool.changed.wait(held, [n] { return pool.next_write == n || pool.aborting; });
  if (pool.aborting) return;
  if (!encoded) {
    char name[64];
    snprintf(name, sizeof name, "frame-%06ld.png", n);
    fail_locked("cannot encode " + pool.folder + name);
  } else if (!pool.failed) {
    std::string error;
    held.unlock();
    const bool written = write_frame(n, slot.png, &error);
    held.lock();
    if (written) {
      pool.written++;
    } else {
      fail_locked(error);
    }
  }
  pool.next_write = n + 1;
  pool.changed.notify_all();
}

static void worker_run() {
  std::unique_lock<std::mutex> held(pool.lock);
  for (;;) {
    pool.changed.wait(held, [] { return pool.aborting || pool.next_encode <= pool.submitted || pool.closing; });
    if (pool.aborting) return;
    if (pool.next_encode > pool.submitted) return;  // closing and nothing left
    worker_frame(held, pool.next_encode++);
  }
}

static int slots_for(size_t frame_bytes, int workers) {
  const size_t fit = frame_bytes > 0 ? IN_FLIGHT_BYTES / frame_bytes : 2;
  const size_t wanted = (size_t)workers + 2;
  const size_t n = fit < wanted ? fit : wanted;
  return n < 2 ? 2 : (int)n;
}

int png_frames_start(const char* folder, int width, int height, int workers) {
  pool.folder = folder ? folder : "";
  pool.width = width;
  pool.height = height;
  pool.submitted = 0;
  pool.next_encode = 1;
  pool.next_write = 1;
  pool.written = 0;
  pool.closing = pool.aborting = pool.failed = false;
  pool.error.clear();
  if (workers <= 0) workers = (int)std::thread::hardware_concurrency();
  if (workers <= 0) workers = 1;
  const size_t frame_bytes = (size_t)width * height * 3;
  const int slots = slots_for(frame_bytes, workers);
  if (workers > slots - 1) workers = slots - 1;
  pool.slots.assign((size_t)slots, FrameSlot());
  for (FrameSlot& s : pool.slots) s.rgb.resize(frame_bytes);
  pool.workers.clear();
  pool.worker_count = workers;
  for (int i = 0; i < workers; ++i) pool.workers.emplace_back(worker_run);
  return 0;
}

int png_frames_submit(const unsigned char* rgb) {
  std::unique_lock<std::mutex> held(pool.lock);
  const long n = pool.submitted + 1;
  const long slots = (long)pool.slots.size();
  // The slot is free once the frame that used it before has been written.
  pool.changed.wait(held, [n, slots] { return pool.failed || pool.next_write > n - slots; });
  if (pool.failed) return -1;
  FrameSlot& slot = pool.slots[(size_t)(n % slots)];
  held.unlock();
  memcpy(slot.rgb.data(), rgb, slot.rgb.size());
  held.lock();
  pool.submitted = n;
  pool.changed.notify_all();
  return 0;
}

static void join_workers() {
  for (std::thread& t : pool.workers) t.join();
  pool.workers.clear();
}

int png_frames_finish() {
  {
    std::lock_guard<std::mutex> held(pool.lock);
    pool.closing = true;
  }
  pool.changed.notify_all();
  join_workers();
  return pool.failed ? -1 : 0;
}

void png_frames_abort() {
  {
    std::lock_guard<std::mutex> held(pool.lock);
    pool.aborting = true;
  }
  pool.changed.notify_all();
  join_workers();
}

long png_frames_written() {
  std::lock_guard<std::mutex> held(pool.lock);
  return pool.written;
}

const char* png_frames_error() { return pool.error.c_str(); }

int png_frames_workers() { return pool.worker_count; }

int png_frames_slots() { return (int)pool.slots.size(); }
