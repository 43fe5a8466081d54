// The private PostgreSQL server of a test program (one, started at its first
// use and stopped when the program ends), and a fresh database on it for
// each test.
#pragma once

#include "private_pg_server.h"
#include "store/postgres/pg_connection.h"

#include <gtest/gtest.h>

#include <string>

inline PrivatePgServer& testPgServer()
{
    static PrivatePgServer server;
    static const bool started = server.start();
    (void)started;
    return server;
}

// A new empty database on the test server; its connection string.
inline ::testing::AssertionResult makeTestDatabase(std::string& conninfo)
{
    static int made = 0;
    PrivatePgServer& server = testPgServer();
    if (!server.running())
        return ::testing::AssertionFailure() << "no PostgreSQL server for the test: " << server.error();
    const std::string name = "store_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    if (!server.createDatabase(name))
        return ::testing::AssertionFailure() << server.error();
    conninfo = server.conninfo(name);
    return ::testing::AssertionSuccess();
}

// One statement on the database `conninfo` names, on a connection of its own;
// a failure to connect or to run it fails the test.
inline PgResult runTestSql(const std::string& conninfo, const std::string& statement)
{
    PgConnection connection(conninfo);
    std::string why;
    if (!connection.connect(why))
        ADD_FAILURE() << why;
    PgResult result = connection.exec(statement);
    EXPECT_TRUE(result.ok()) << statement << ": " << result.error();
    return result;
}
