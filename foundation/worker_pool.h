// A small pool of worker threads for pixel work that splits into
// independent pieces (bands of a resampling pass, tiles of a composite).
//
// The caller hands `parallelFor` a count of jobs; the jobs run on the pool's
// threads and on the caller's own, and `parallelFor` returns when every job
// has finished.  Jobs must write disjoint memory and must not touch the
// error slots, the page pool, the caches or any store: those stay with the
// calling thread, which fetches before and stores after.  A job that fails
// says so in its own result; the caller reports the first failure in job
// order, so that the error seen is the one a single thread would report.
//
// The number of threads is the count of CPUs the calling thread may run
// on (its affinity mask: taskset, a container's cpuset), fixed instead by the
// environment variable "LW_THREADS" or by `setWorkerCount`; 1 runs every
// job on the calling thread, in order.  A `parallelFor` reached from inside
// a job, or while another thread holds the pool, runs its jobs in order on
// its own thread.
#pragma once

#include <cstdint>
#include <functional>

// The number of threads pixel work runs on (at least 1).
int32_t workerCount();
// Fixes the number of threads; 0 goes back to the environment variable or
// the CPUs the calling thread may run on.  Takes effect at the next parallelFor.
void setWorkerCount(int32_t count);
// Whether `threads` threads each have a CPU of their own among those the
// calling thread may run on: a thread that expects work within moments
// may then wait for it awake instead of sleeping (waking a sleeping
// thread costs tens of microseconds), which on shared CPUs would take
// their time from the threads that work.
bool threadsHaveOwnCpus(int32_t threads);
// Runs job(0) .. job(count - 1), in parallel where the pool allows.
void parallelFor(int32_t count, const std::function<void(int32_t index)> &job);
// The same, with beside() run on the calling thread while the pool's
// threads start on the jobs; the caller then joins the jobs left.  This
// is how a caller reads and writes one group of bands while the pool
// works on another.  On one thread: beside(), then the jobs in order.
void parallelForBeside(int32_t count, const std::function<void(int32_t index)> &job,
                       const std::function<void()> &beside);
