// Costs of the preferences store on a real file in a temp folder, with a profile-sized table
// (200 keys) so the lookups walk a realistic tree.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/store/prefs.h"

namespace {

namespace fs = std::filesystem;

struct BenchStore {
    fs::path dir;
    fs::path file;
    BenchStore() {
        std::string pattern = (fs::temp_directory_path() / "hoist-prefs-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        file = dir / "profile.db";
        hoist::Prefs prefs(file);
        for (int i = 0; i < 200; ++i) prefs.SetInt("HouseLock " + std::to_string(i), i);
    }
    ~BenchStore() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// One committed write outside a batch: what every coin change costs the game.
void BM_PrefsSetInt(benchmark::State& state) {
    BenchStore store;
    hoist::Prefs prefs(store.file);
    int coins = 0;
    for (auto _ : state) prefs.SetInt("CoinAllNum", ++coins);
}
BENCHMARK(BM_PrefsSetInt);

void BM_PrefsGetInt(benchmark::State& state) {
    BenchStore store;
    hoist::Prefs prefs(store.file);
    prefs.SetInt("CoinAllNum", 1234);
    for (auto _ : state) benchmark::DoNotOptimize(prefs.GetInt("CoinAllNum"));
}
BENCHMARK(BM_PrefsGetInt);

void BM_PrefsGetString(benchmark::State& state) {
    BenchStore store;
    hoist::Prefs prefs(store.file);
    prefs.SetString("HouseSortRealState", "1/0/2/3/0/1/1/0");
    for (auto _ : state) benchmark::DoNotOptimize(prefs.GetString("HouseSortRealState"));
}
BENCHMARK(BM_PrefsGetString);

// A purchase: coins, ownership and selection in one transaction.
void BM_PrefsBatchPurchase(benchmark::State& state) {
    BenchStore store;
    hoist::Prefs prefs(store.file);
    int coins = 0;
    for (auto _ : state) {
        prefs.Batch([&] {
            prefs.SetInt("CoinAllNum", ++coins);
            prefs.SetString("Skin_3", "True");
            prefs.SetInt("SelectSkin", 3);
        });
    }
}
BENCHMARK(BM_PrefsBatchPurchase);

// A write made safe against a power cut: the write plus a checkpoint with its two fsyncs.
void BM_PrefsSetIntAndFlush(benchmark::State& state) {
    BenchStore store;
    hoist::Prefs prefs(store.file);
    int coins = 0;
    for (auto _ : state) {
        prefs.SetInt("CoinAllNum", ++coins);
        prefs.Flush();
    }
}
BENCHMARK(BM_PrefsSetIntAndFlush);

// Start-up: open, check and close a 200-key profile.
void BM_PrefsOpenClose(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) {
        hoist::Prefs prefs(store.file);
        benchmark::DoNotOptimize(prefs.OnDisk());
    }
}
BENCHMARK(BM_PrefsOpenClose);

}  // namespace
