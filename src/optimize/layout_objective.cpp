/*
 * Turns the keystroke report's counts and a board's strokes into ObjectiveCounts, then into
 * figures and a weighted score. makeObjectiveBoard must run first, because the stroke-pair adders
 * read its stroke tables and per-key efforts. Key pairs reach addStrokePair in one of two ways:
 * through a table of stroke pairs, or one pair at a time with any Shift press stroked between.
 * figuresBy is shared by the exact score, the ShareCache builder and the estimate, so all three
 * number the wholes the same way. Weights are read from and written to name=value text.
 */
#include "optimize/layout_objective.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/format.h"

namespace kbeval {

namespace {

// Slots 4 and 5 are skipped: their comfort bands are 1.0, and they are kept out of the finger-load
// whole.
constexpr int kEightFingers[] = {0, 1, 2, 3, 6, 7, 8, 9};

// A zero whole gives a share of 0 rather than NaN, so an empty text scores 0 on that figure.
double ratio(double part, double whole) {
  return whole == 0 ? 0.0 : part / whole;
}

}  // namespace

ObjectiveCounts objectiveCounts(const KeystrokeCounts& c, Count skipgrams, Count syllables) {
  ObjectiveCounts o;
  o.keyStrokes = c.keyStrokes;
  o.shiftStrokes = c.shiftStrokes;
  // Each hand's same-finger count includes presses of the same key again, so subtracting
  // sameKeyStrokes leaves only different keys; for example left 10 plus right 7 minus 5 same-key
  // gives 12.
  o.sameFinger = c.leftSameFinger + c.rightSameFinger - c.sameKeyStrokes;
  o.sameKey = c.sameKeyStrokes;
  o.skipgrams = skipgrams;
  o.leftTotal = leftTotal(c);
  o.rightTotal = rightTotal(c);
  o.fingers = c.fingerCount;
  // Each generalKeyTable entry is split by row; summing over all entries gives the character keys
  // struck on each row.
  for (const auto& rows : c.generalKeyTable) {
    for (int row = 0; row < kRows; ++row) o.rowKeys[row] += rows[row];
  }
  o.syllables = syllables;
  return o;
}

namespace {

// Rounds to the nearest millionth, so an effort of 1.25 becomes 1250000. Whole numbers make sums
// from pair counts and from full evaluation agree exactly.
Count units(double value) {
  return static_cast<Count>(std::llround(value * kStrokeUnitsPerOne));
}

// Stroke counts with the pair table alone: the key pairs give no skips or triples.
StrokeCounts strokePairCounts() {
  // Only the kStrokeStates by kStrokeStates pair table is sized, filled with zeros; skips and
  // triples stay empty.
  return {
      .pairs = std::vector<Count>(kStrokeStates * kStrokeStates), .skips = {}, .fingerTriples = {}};
}

}  // namespace

bool makeObjectiveBoard(const Board& board, const KeyTable& keys, ObjectiveBoard& objective,
                        std::string& error) {
  objective.tables = makeStrokeTables(board, keys);
  // Absent keys keep an effort of 0, because the loop below skips them.
  objective.effortUnits.fill(0);
  for (int key = 0; key < kBoardKeys; ++key) {
    const BoardKey& k = board.keys[static_cast<std::size_t>(key)];
    if (!k.present) continue;
    // The negated comparisons also reject NaN, since a NaN effort or position fails every <= test.
    if (!(k.effort <= kMostObjectiveEffort) || !(std::fabs(k.x) <= kMostObjectivePosition) ||
        !(std::fabs(k.y) <= kMostObjectivePosition)) {
      error = formatText(
          "key '%s' of board %s: the objective takes efforts up to %g and positions within %g "
          "key widths of 0",
          boardKeyName(key).c_str(), board.name.c_str(), kMostObjectiveEffort,
          kMostObjectivePosition);
      return false;
    }
    objective.effortUnits[static_cast<std::size_t>(key)] = units(k.effort);
  }
  return true;
}

Count distanceUnits(const ObjectiveBoard& board, int a, int b) {
  return units(keyDistance(board.tables.board, a, b));
}

void addStrokePair(const ObjectiveBoard& board, int a, int b, Count n, ObjectiveCounts& o) {
  o.strokes += n;
  // Effort is charged to the second stroke, even after a break, so every stroke adds its effort
  // exactly once.
  o.effortUnits += n * board.effortUnits[static_cast<std::size_t>(b)];
  // A break starts a new sequence: the stroke and its effort count, but no pair is formed with
  // whatever came before.
  if (a == kBreakId) return;
  o.strokePairs += n;
  const unsigned bits = classifyPair(board.tables.board, a, b);
  if (bits & kAlternation) o.alternation += n;
  if (bits & kRollIn) o.rollIn += n;
  if (bits & kRollOut) o.rollOut += n;
  if (bits & kScissor) o.scissor += n;
  if (bits & kLateral) o.lateral += n;
  // Distance is summed only for same-finger pairs; over all pairs it gives the share times the
  // mean distance.
  if (bits & kSameFinger) o.distanceUnits += n * distanceUnits(board, a, b);
}

void addKeyPairStrokeCounts(const ObjectiveBoard& board, const KeyTable& keys,
                            std::span<const Count> pairCounts, ObjectiveCounts& o) {
  // A fresh pair table on each call, so earlier calls leave nothing behind in it.
  StrokeCounts strokes = strokePairCounts();
  addKeyPairStrokes(board.tables, keys, pairCounts, strokes);
  addStrokePairCounts(board, strokes, o);
}

void addKeyPairStrokeCounts(const ObjectiveBoard& board, const KeyTable& keys,
                            std::span<const Count> pairCounts, const PairRows& rows,
                            ObjectiveCounts& o) {
  forEachTypedPair(pairCounts, rows, [&](int previous, int current, Count n) {
    addKeyPairStrokeFigures(board, keys, previous, current, n, o);
  });
}

void addKeyPairStrokeFigures(const ObjectiveBoard& board, const KeyTable& keys, int previous,
                             int current, Count n, ObjectiveCounts& o) {
  addKeyPairStrokeFigures(board, keyPairStrokeIds(board.tables, keys, previous, current), n, o);
}

void addKeyPairStrokeFigures(const ObjectiveBoard& board, const KeyPairStrokeIds& ids, Count n,
                             ObjectiveCounts& o) {
  // A Shift press sits between the previous stroke and the key. before, shift, key makes two
  // pairs; without Shift only before, key is added.
  int last = ids.before;
  if (ids.shift >= 0) {
    addStrokePair(board, last, ids.shift, n, o);
    last = ids.shift;
  }
  addStrokePair(board, last, ids.key, n, o);
}

void addStrokePairCounts(const ObjectiveBoard& board, const StrokeCounts& strokes,
                         ObjectiveCounts& o) {
  for (int a = 0; a < kStrokeStates; ++a) {
    for (int b = 0; b < kStrokeIds; ++b) {
      // Rows are kStrokeStates wide, and b stays below kStrokeIds within each row; zero counts are
      // skipped.
      const Count n = strokes.pairs[static_cast<std::size_t>(a * kStrokeStates + b)];
      if (n != 0) addStrokePair(board, a, b, n, o);
    }
  }
}

namespace {

// The figures, each share taken by `share(whole's number, part, whole)` and
// each count in millionths scaled by `units`. The wholes are numbered as in
// ShareCache.
template <typename Share, typename Units>
std::array<double, kObjectiveTerms> figuresBy(const ObjectiveCounts& o, Share share, Units units) {
  std::array<double, kObjectiveTerms> f{};
  const double keystrokes = static_cast<double>(o.keyStrokes + o.shiftStrokes);
  f[kKeystrokesTerm] = share(0, keystrokes, static_cast<double>(o.syllables));
  f[kShiftTerm] = share(1, static_cast<double>(o.shiftStrokes), keystrokes);
  f[kSameFingerTerm] = share(1, static_cast<double>(o.sameFinger), keystrokes);
  f[kSameKeyTerm] = share(1, static_cast<double>(o.sameKey), keystrokes);
  f[kSkipgramTerm] = share(1, static_cast<double>(o.skipgrams), keystrokes);

  Count fingerStrokes = 0;
  // The whole is the eight fingers' strokes. An index finger at a 0.25 share against its 0.20 band
  // adds 0.05 to beyond.
  for (int slot : kEightFingers) fingerStrokes += o.fingers[slot];
  double beyond = 0;
  for (int slot : kEightFingers) {
    const double part =
        share(2, static_cast<double>(o.fingers[slot]), static_cast<double>(fingerStrokes));
    if (part > kFingerComfortBands[slot]) beyond += part - kFingerComfortBands[slot];
  }
  f[kFingerLoadTerm] = beyond;

  const Count hands = o.leftTotal + o.rightTotal;
  f[kHandBalanceTerm] = share(3, static_cast<double>(std::llabs(o.leftTotal - o.rightTotal)),
                              static_cast<double>(hands));

  const Count characterKeys =
      o.rowKeys[kBottomRow] + o.rowKeys[kHomeRow] + o.rowKeys[kTopRow] + o.rowKeys[kNumberRow];
  // The number row counts twice: 10 bottom, 5 top and 3 number keys out of 40 character keys give
  // (10+5+6)/40 = 0.525.
  const Count away = o.rowKeys[kBottomRow] + o.rowKeys[kTopRow] + 2 * o.rowKeys[kNumberRow];
  f[kRowsTerm] = share(4, static_cast<double>(away), static_cast<double>(characterKeys));

  const double pairs = static_cast<double>(o.strokePairs);
  // The figure is the non-alternating share, so more alternation lowers the score.
  f[kAlternationTerm] = share(5, static_cast<double>(o.strokePairs - o.alternation), pairs);
  f[kRollInTerm] = share(5, static_cast<double>(o.rollIn), pairs);
  f[kRollOutTerm] = share(5, static_cast<double>(o.rollOut), pairs);
  // Unit counts pass through the units callback: divided back to key widths for the score, left in
  // millionths for the cache.
  f[kSameFingerDistanceTerm] = share(5, units(static_cast<double>(o.distanceUnits)), pairs);
  f[kScissorTerm] = share(5, static_cast<double>(o.scissor), pairs);
  f[kLateralTerm] = share(5, static_cast<double>(o.lateral), pairs);
  f[kEffortTerm] =
      share(6, units(static_cast<double>(o.effortUnits)), static_cast<double>(o.strokes));
  const double triples = static_cast<double>(o.strokeTriples);
  f[kRedirectTerm] = share(7, static_cast<double>(o.redirect), triples);
  f[kBadRedirectTerm] = share(7, static_cast<double>(o.badRedirect), triples);
  return f;
}

double weightedSum(const std::array<double, kObjectiveTerms>& figures,
                   const ObjectiveWeights& weights) {
  double score = 0;
  for (int t = 0; t < kObjectiveTerms; ++t) score += weights[t] * figures[t];
  return score;
}

}  // namespace

std::array<double, kObjectiveTerms> objectiveFigures(const ObjectiveCounts& o) {
  return figuresBy(
      o, [](int, double part, double whole) { return ratio(part, whole); },
      [](double units) { return units / kStrokeUnitsPerOne; });
}

double objectiveScore(const ObjectiveCounts& counts, const ObjectiveWeights& weights) {
  return weightedSum(objectiveFigures(counts), weights);
}

ShareCache shareCache(const ObjectiveCounts& counts) {
  ShareCache cache;
  // Every share call only records its whole under its number and returns 0; the figures are thrown
  // away. Terms sharing a number write the same value.
  figuresBy(
      counts,
      [&cache](int whole, double, double value) {
        cache.wholes[whole] = value;
        cache.inverses[whole] = value == 0 ? 0 : 1 / value;
        return 0.0;
      },
      [](double units) { return units; });
  return cache;
}

double objectiveScoreEstimate(const ObjectiveCounts& counts, const ObjectiveWeights& weights,
                              const ShareCache& cache) {
  // A whole the cache holds costs no division; any other, one shared by its parts.
  const auto share = [&cache](int whole, double part, double value) {
    // A match with the cached whole multiplies by its stored reciprocal. The result can differ
    // from ratio's division in the last place, which is the estimate's margin.
    if (value == cache.wholes[whole]) return part * cache.inverses[whole];
    return value == 0 ? 0.0 : part * (1 / value);
  };
  // Multiplying by the reciprocal avoids a division; the constant folds at compile time.
  const auto units = [](double units) { return units * (1 / kStrokeUnitsPerOne); };
  return weightedSum(figuresBy(counts, share, units), weights);
}

bool parseObjectiveWeights(std::string_view text, ObjectiveWeights& weights, std::string& error) {
  const auto fail = [&error](std::string why) {
    error = std::move(why);
    return false;
  };
  if (text.empty()) return fail("no weight given");
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The last item takes the rest of the text. A trailing comma leaves the text empty and ends
    // the loop, while an empty item between commas fails for lacking '='.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      return fail("'" + std::string(item) + "' is not name=value");
    }
    const std::string_view name = item.substr(0, equals);
    const std::string value(item.substr(equals + 1));
    int term = 0;
    while (term < kObjectiveTerms && kObjectiveTermNames[term] != name) ++term;
    if (term == kObjectiveTerms) return fail("unknown weight '" + std::string(name) + "'");
    char* end = nullptr;
    // strtod must consume the whole value: trailing characters, an empty value, infinity and NaN
    // are refused before the sign test.
    const double number = value.empty() ? NAN : std::strtod(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(number)) {
      return fail("weight " + std::string(name) + " is not a number: '" + value + "'");
    }
    if (number < 0) return fail("weight " + std::string(name) + " is negative: '" + value + "'");
    weights[term] = number;
  }
  return true;
}

std::string formatObjectiveWeights(const ObjectiveWeights& weights) {
  std::string text;
  for (int t = 0; t < kObjectiveTerms; ++t) {
    // The shortest form that reads back as the same number.
    char number[40];
    // Tries 6 to 17 significant digits. 17 always reads back as the same double, so 0.1 ends as
    // "0.1" at 6 digits and no weight leaves the loop unconverged.
    for (int digits = 6; digits <= 17; ++digits) {
      std::snprintf(number, sizeof number, "%.*g", digits, weights[t]);
      if (std::strtod(number, nullptr) == weights[t]) break;
    }
    if (t > 0) text += ',';
    text += kObjectiveTermNames[t];
    text += '=';
    text += number;
  }
  return text;
}

}  // namespace kbeval
