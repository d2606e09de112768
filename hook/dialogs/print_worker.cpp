/*
 * Runs print jobs on threads of their own, at most one per dialog, and keeps each result until it
 * is taken. Starting a job puts it in a map; its thread prints, stores the result, sets the ended
 * flag and posts the dialog's message, after which the dialog can take the result. One mutex
 * guards the map, the flags and the results, while threads are joined outside it.
 */
#include "hook/dialogs/print_worker.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/printer/printer_device.h"
#include "platform/win/messages.h"
#include "platform/win/window_table.h"

namespace quarvel::dialogs {

namespace {

struct Job {
  platform::PrinterJob printer;
  std::thread thread;
  bool ended = false;
  PrintResult result;
};

// The jobs by dialog. The end of the program stops those that still run and waits for
// their threads, before the window layer they post to goes away.
class Jobs {
 public:
  ~Jobs() { StopAll(); }

  bool Start(pm::HWND dialog, pm::ULONG done, std::string text) {
    std::vector<std::unique_ptr<Job>> finished;
    {
      const std::lock_guard lock(mutex_);
      const auto found = jobs_.find(dialog);
      if (found != jobs_.end() && !found->second->ended) return false;
      // Results nobody took: this dialog's, and those of dialogs that have gone.
      for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (job->second->ended && (job->first == dialog || !platform::win::WindowExists(job->first))) {
          finished.push_back(std::move(job->second));
          job = jobs_.erase(job);
        } else {
          ++job;
        }
      }
      // The thread starts while the lock is held, so even a quick job cannot report its end before
      // it is in the map. The raw pointer stays good because moving the unique_ptr does not move
      // the Job.
      auto job = std::make_unique<Job>();
      Job* running = job.get();
      running->thread = std::thread([this, running, dialog, done, bytes = std::move(text)] {
        Run(*running, dialog, done, bytes);
      });
      jobs_[dialog] = std::move(job);
    }
    Reap(finished);
    return true;
  }

  std::optional<PrintResult> Take(pm::HWND dialog) {
    std::unique_ptr<Job> job;
    {
      const std::lock_guard lock(mutex_);
      const auto found = jobs_.find(dialog);
      if (found == jobs_.end() || !found->second->ended) return std::nullopt;
      job = std::move(found->second);
      jobs_.erase(found);
    }
    // Copied first, because Reap destroys the job.
    PrintResult result = job->result;
    std::vector<std::unique_ptr<Job>> done;
    done.push_back(std::move(job));
    Reap(done);
    return result;
  }

  // Cancels under the lock, then joins without it. The jobs stay alive in `all` meanwhile, since
  // their threads still write to them.
  void StopAll() {
    std::vector<std::unique_ptr<Job>> all;
    {
      const std::lock_guard lock(mutex_);
      for (auto& [dialog, job] : jobs_) {
        job->printer.Cancel();
        all.push_back(std::move(job));
      }
      jobs_.clear();
    }
    Reap(all);
  }

 private:
  void Run(Job& job, pm::HWND dialog, pm::ULONG done, const std::string& bytes) {
    PrintResult result;
    if (job.printer.Open()) {
      job.printer.Write(bytes.data(), bytes.size());
      result.printed = job.printer.Close();
    }
    if (!result.printed) result.error = job.printer.error();
    {
      const std::lock_guard ended(mutex_);
      job.result = result;
      job.ended = true;
    }
    // Posted after the flag is set and the lock released, so a handler that takes the result at
    // once finds it. The local copy is read here, not the shared one.
    if (platform::win::WinPostMsg(dialog, done, 0, 0) == pm::kFalse && !result.printed) {
      std::fprintf(stderr, "quarvel: the list of keys could not be printed: %s\n",
                   result.error.c_str());
    }
  }

  // Waits for the threads of jobs that have ended or been stopped (never under the lock:
  // an ending thread takes it).
  static void Reap(std::vector<std::unique_ptr<Job>>& jobs) {
    // Destroying a std::thread that is still joinable ends the program, so the join precedes the
    // clear.
    for (auto& job : jobs) {
      if (job->thread.joinable()) job->thread.join();
    }
    jobs.clear();
  }

  std::mutex mutex_;
  std::map<pm::HWND, std::unique_ptr<Job>> jobs_;
};

Jobs& AllJobs() {
  static Jobs jobs;
  return jobs;
}

}  // namespace

bool StartPrintJob(pm::HWND dialog, pm::ULONG done, std::string text) {
  return AllJobs().Start(dialog, done, std::move(text));
}

std::optional<PrintResult> TakePrintResult(pm::HWND dialog) { return AllJobs().Take(dialog); }

void StopPrintJobs() { AllJobs().StopAll(); }

}  // namespace quarvel::dialogs
