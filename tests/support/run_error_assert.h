#pragma once

#include <gtest/gtest.h>

#include "runtime/failures/run_time_error.h"

// Expects the statement to end the run with the given run-time error number.
#define EXPECT_RUN_ERROR(statement, expectedNumber)                                  \
  do {                                                                               \
    try {                                                                            \
      statement;                                                                     \
      ADD_FAILURE() << "no run-time error from " #statement;                         \
    } catch (const ::tolvy::RunTimeError& error_) {                                  \
      EXPECT_EQ(static_cast<int>(error_.number()), static_cast<int>(expectedNumber)) \
          << "from " #statement;                                                     \
    }                                                                                \
  } while (false)
