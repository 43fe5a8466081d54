// Tests run against both homes of the store: the folder's text files and a
// fresh database on the test program's private PostgreSQL server, made with
// the store's schema. Each test starts in a folder of its own on an opened
// store; on the database the folder holds the store.conf that names it.
//
//   class LotsStoreTest : public TwoHomesTest {};
//   TEST_P(LotsStoreTest, ...) { ... }
//   INSTANTIATE_TEST_SUITE_P(Homes, LotsStoreTest, ::testing::Values(Home::TextFiles, Home::Database), homeName);
#pragma once

#include "../pos_fixture.h"

#include <string>

enum class Home { TextFiles, Database };

// "TextFiles" or "Database", the last part of each test's name.
std::string homeName(const ::testing::TestParamInfo<Home>& info);

class TwoHomesTest : public PosTest, public ::testing::WithParamInterface<Home> {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string conninfo_; // the database's connection string, on the database
};
