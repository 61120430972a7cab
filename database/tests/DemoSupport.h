#pragma once
// The demo installation as a GoogleTest fixture, on the shared test helper.
#include <gtest/gtest.h>

#include "database/testing/TestDatabase.h"
#include "platform/testing/PrintQString.h"

namespace demo_support {

using testdb::column;
using testdb::paramsFor;
using testdb::read;
using testdb::Rows;
using testdb::scalar;

class DemoInstallation : public ::testing::Test, protected testdb::DemoInstallation {};

}  // namespace demo_support
