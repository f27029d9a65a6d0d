// The benchmark program: Google Benchmark's own console output, then one
// table with every figure beside its reference from the same run.
//
// A benchmark's name holds its side as one path component (state_tracker,
// stage, mesa, by_hand, ...); the other components name the figure. The
// table has one row per figure, the time of each side, and the ratio of the
// measured side to the figure's reference (mesa, else by_hand, else
// mesa_array_element); with repetitions, of the medians. Counters of the run follow (calls per switch, the
// values that differ, the calls beyond them, per group as extra:<group>).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const kMeasured[] = {"state_tracker", "state_tracker_511_contexts", "stage", "empty_table"};
const char *const kReferences[] = {"mesa", "by_hand", "mesa_array_element"};

struct Row {
    std::map<std::string, double> ns;  // side -> time per iteration
    std::map<std::string, double> counters;
    int order = 0;
};

bool isSide(const std::string &c)
{
    for (const char *s : kMeasured)
        if (c == s)
            return true;
    for (const char *s : kReferences)
        if (c == s)
            return true;
    return false;
}

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // Repeated runs: the median, which comes after the repetitions,
            // stands for the figure (also when only aggregates are reported).
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || (r.run_type != Run::RT_Iteration && !median))
                continue;
            std::string figure, side;
            const std::string name = r.run_name.str();
            size_t start = 0;
            while (start <= name.size()) {
                size_t slash = name.find('/', start);
                if (slash == std::string::npos)
                    slash = name.size();
                const std::string c = name.substr(start, slash - start);
                if (side.empty() && isSide(c))
                    side = c;
                else
                    figure += (figure.empty() ? "" : "/") + c;
                start = slash + 1;
            }
            if (side.empty())
                continue;
            Row &row = rows_[figure];
            if (row.ns.empty())
                row.order = int(rows_.size());
            row.ns[side] = r.GetAdjustedRealTime();
            for (const auto &[key, counter] : r.counters)
                row.counters[key] = counter.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::vector<std::pair<std::string, const Row *>> ordered;
        for (const auto &[figure, row] : rows_)
            ordered.emplace_back(figure, &row);
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto &a, const auto &b) { return a.second->order < b.second->order; });
        std::printf("\n%-64s %12s %12s %8s  %s\n", "figure", "measured ns", "reference ns", "ratio", "counters");
        for (const auto &[figure, row] : ordered) {
            for (const char *measured : kMeasured) {
                auto m = row->ns.find(measured);
                if (m == row->ns.end())
                    continue;
                const char *reference = nullptr;
                for (const char *ref : kReferences)
                    if (!reference && row->ns.count(ref))
                        reference = ref;
                std::string label = figure + " (" + measured + (reference ? std::string(" : ") + reference : "") + ")";
                std::string counters;
                for (const auto &[key, value] : row->counters) {
                    char text[48];
                    std::snprintf(text, sizeof text, " %s=%g", key.c_str(), value);
                    counters += text;
                }
                if (reference) {
                    const double ref = row->ns.at(reference);
                    std::printf("%-64s %12.1f %12.1f %8.2f %s\n", label.c_str(), m->second, ref, m->second / ref,
                                counters.c_str());
                } else {
                    std::printf("%-64s %12.1f %12s %8s %s\n", label.c_str(), m->second, "-", "-", counters.c_str());
                }
            }
        }
    }

private:
    std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
