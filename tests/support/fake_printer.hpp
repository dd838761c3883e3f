// A printer that keeps its jobs: each job's bytes, in order, with whether
// it was closed, and failures to order (no printer to open, a write that
// fails once so many bytes have gone, a close the printer refuses).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/printer.hpp"

namespace loramenu::testing {

class FakePrinter final : public Printer {
 public:
  struct Job {
    std::string text;
    bool closed = false;
  };

  ErrorNumber open_job() override {
    if (open_fails != 0) return open_fails;
    jobs.push_back({});
    return 0;
  }
  ErrorNumber write(std::string_view bytes) override {
    if (jobs.empty() || jobs.back().closed) return err::device_fault;
    if (write_fails != 0 && jobs.back().text.size() + bytes.size() > write_room) return write_fails;
    jobs.back().text += bytes;
    return 0;
  }
  ErrorNumber close_job(bool wait) override {
    if (!jobs.empty()) jobs.back().closed = true;
    return wait ? close_fails : 0;
  }
  ErrorNumber check() override { return check_fails; }
  bool wants_carriage_return() const override { return carriage_return; }

  // The text of the last job.
  const std::string& last() const { return jobs.back().text; }

  std::vector<Job> jobs;
  ErrorNumber open_fails = 0;
  // A write that would take the job past write_room bytes fails.
  ErrorNumber write_fails = 0;
  std::size_t write_room = 0;
  ErrorNumber close_fails = 0;
  ErrorNumber check_fails = 0;
  bool carriage_return = false;
};

}  // namespace loramenu::testing
