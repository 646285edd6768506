#include "spy_log.h"

#include <qvreactive/reactive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv::reactive;

using qv::test::SpyLog;
using Events = std::vector<std::string>;

TEST(Spy, NamedCellsReportTheirReadsAndRealChangesUnnamedOnesNothing) {
    Observable<int> named(Name("Store.count"), 1);
    Observable<int> unnamed(1);
    Observable<std::string> text(Name("Store.text"));
    ObservableMap<std::string, int> map(Name("Store.balance"));
    ObservableList<int> list(Name("Store.items"));
    ObservableSet<int> set(Name("Store.used"));
    Computed<int> doubled(Name("Store.doubled"), [&] { return named.get() * 2; });
    EXPECT_EQ(named.name(), "Store.count");
    EXPECT_EQ(unnamed.name(), "");
    EXPECT_EQ(text.get(), "") << "a named cell of a default-made value starts with that value";
    EXPECT_EQ(map.name(), "Store.balance");
    EXPECT_EQ(doubled.name(), "Store.doubled");

    SpyLog spy;
    named.set(1); // equal: no change, nothing to report
    unnamed.set(2);
    (void)unnamed.get();
    named.set(2);
    map.set("TRX", 5);
    map.set("TRX", 6);
    (void)map.remove("TRX");
    list.push_back(1);
    set.add(3);
    EXPECT_EQ(spy.only("write"), (Events{"write Store.count", "write Store.balance", "write Store.balance",
                                         "write Store.balance", "write Store.balance", "write Store.items",
                                         "write Store.used"}));

    spy.clear();
    EXPECT_EQ(doubled.get(), 4);
    EXPECT_EQ(spy.events(), (Events{"read Store.doubled", "read Store.count"}));
}

TEST(Spy, AMapNamedAfterItWasMadeNamesTheEntriesItAlreadyHas) {
    ObservableMap<std::string, int> map;
    map.set("TRX", 1);
    Observable<int> value(0);
    {
        SpyLog spy;
        map.set("TRX", 2);
        value.set(1);
        EXPECT_TRUE(spy.events().empty());
    }
    map.setName(Name("Engine.balance"));
    value.setName(Name("Engine.value"));
    SpyLog spy;
    map.set("TRX", 3);
    map.set("USDT", 1);
    value.set(2);
    EXPECT_EQ(spy.only("write"),
              (Events{"write Engine.balance", "write Engine.balance", "write Engine.value"}));
}

TEST(Spy, ActionsFrameTheirWritesNestedOnesInsideAndTheEndComesAfterTheReactions) {
    Observable<int> source(Name("Store.source"), 0);
    Observable<int> mirror(Name("Store.mirror"), 0);
    Disposer d = reaction([&] { return source.get(); }, [&](int v) { mirror.set(v); });

    SpyLog spy;
    const int result = runInAction(Name("Store.outer"), [&] {
        source.set(1);
        runInAction(Name("Store.inner"), [&] { source.set(2); });
        runInAction([&] { source.set(3); }); // unnamed: joins the outer one silently
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(mirror.get(), 3);
    const Events framing = [&] {
        Events out;
        for (const std::string& e : spy.events()) {
            if (e != "read Store.source" && e != "read Store.mirror")
                out.push_back(e);
        }
        return out;
    }();
    EXPECT_EQ(framing,
              (Events{"start Store.outer", "write Store.source", "start Store.inner", "write Store.source",
                      "end Store.inner", "write Store.source", "write Store.mirror", "end Store.outer"}))
        << "the reaction runs once, when the outer action ends, and before the spy hears that end";

    spy.clear();
    runInAction([&] { source.set(4); });
    EXPECT_EQ(spy.only("start"), Events{});
    EXPECT_EQ(spy.only("end"), Events{});
}

TEST(Spy, AnAsynchronousActionSpansWhatRunsWhileItLastsWithoutBatchingIt) {
    Observable<int> value(Name("Engine.syncStatus"), 0);
    int runs = 0;
    Disposer d = autorun([&] {
        (void)value.get();
        ++runs;
    });
    SpyLog spy;
    {
        AsyncAction action(Name("Engine.connectToNode"));
        value.set(1);
        EXPECT_EQ(runs, 2) << "each write notifies at once";
        value.set(2);
        EXPECT_EQ(runs, 3);
    }
    EXPECT_EQ(spy.only("start"), Events{"start Engine.connectToNode"});
    EXPECT_EQ(spy.events().back(), "end Engine.connectToNode");
    EXPECT_EQ(spy.only("write"), (Events{"write Engine.syncStatus", "write Engine.syncStatus"}));
}

TEST(Spy, WhatTheSpyDoesIsNotReportedToItAndAThrowingSpyStopsNoWrite) {
    Observable<int> value(Name("Store.value"), 0);
    Observable<int> other(Name("Store.other"), 5);
    Events seen;
    std::vector<std::string> errors;
    ErrorHandler previousHandler = setErrorHandler(
        [&](std::exception_ptr, std::string_view where) { errors.push_back(std::string(where)); });
    Spy previous = setSpy([&](const SpyEvent& e) {
        seen.push_back(std::string(e.name));
        (void)other.get();
        if (e.kind == SpyKind::write)
            throw std::runtime_error("spy failed");
    });
    int runs = 0;
    Disposer d = autorun([&] {
        (void)value.get();
        ++runs;
    });
    value.set(1);
    EXPECT_EQ(value.get(), 1);
    EXPECT_EQ(runs, 2) << "the write reached its observers although the spy threw";
    EXPECT_EQ(errors, Events{"spy"});
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Store.other"), 0);

    setSpy(std::move(previous));
    setErrorHandler(std::move(previousHandler));
    seen.clear();
    value.set(2);
    EXPECT_TRUE(seen.empty()) << "a removed spy hears nothing";
}

// A walk over a map skips reporting its entries only where no one would see the reports: a derivation
// over the walk follows a changed value, and a spy sees every entry read even outside any derivation.
TEST(Spy, AWalkOverAMapReportsItsEntriesWhereSomeoneRecordsThem) {
    ObservableMap<std::string, int> map;
    map.setName(Name("Engine.balance"));
    map.set("BTC", 1);
    map.set("XMR", 2);
    int evaluations = 0;
    Computed<int> total([&] {
        ++evaluations;
        int sum = 0;
        map.forEach([&](const std::string&, int v) { sum += v; });
        return sum;
    });
    Disposer d = reaction([&] { return total.get(); }, [](int) {});
    map.set("XMR", 5);
    EXPECT_EQ(total.get(), 6);
    EXPECT_EQ(evaluations, 2);

    SpyLog spy;
    int seen = 0;
    map.forEach([&](const std::string&, int) { ++seen; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(spy.only("read"), (Events{"read Engine.balance", "read Engine.balance", "read Engine.balance"}));
}
