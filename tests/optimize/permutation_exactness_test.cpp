// The fact the optimiser rests on: a layout whose keys are permuted counts,
// from the start layout's pair and skip-pair counts, exactly what the
// permuted layout counts when its file is written, read back and typed on the
// text in full. Random layouts, random move sets, random walks of swaps and
// random texts; the search's own counts must agree too.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/hangul_text.h"
#include "analysis/scanner.h"
#include "keystrokes/board.h"
#include "keystrokes/key_table.h"
#include "keystrokes/reference_evaluation.h"
#include "layouts/layout_loader.h"
#include "layouts/layout_writer.h"
#include "optimize/layout_search.h"
#include "optimize/permutation_score.h"
#include "optimize/sample_passes.h"
#include "optimize/skip_pairs.h"
#include "sample/sample_analysis.h"
#include "sample_on_one_thread.h"
#include "temp_directory.h"
#include "text/text_mode.h"

namespace kbeval {
namespace {

using testing::johab;
using testing::TempDirectory;

// Key bytes a random layout draws from: mostly keys, and now and then the
// bytes that never move (space, tab, the marker, bytes without key data, a
// carriage return) and the quote keys the typographic quotes share.
std::string randomKeys(std::mt19937& random) {
  static const std::string common = "qwertyuiopasdfghjklzxcvbnmQWERTOP1234567890;',./[]-=!@#$%";
  static const std::string rare = " \t\x18\x7f\x80\xfe\r'\"`~\\|";
  std::string keys;
  const int length = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < length; ++i) {
    const std::string& pool = random() % 8 == 0 ? rare : common;
    keys += pool[random() % pool.size()];
  }
  return keys;
}

template <std::size_t N>
void fill(std::mt19937& random, std::array<std::string, N>& table, int percent) {
  for (std::string& keys : table) {
    if (static_cast<int>(random() % 100) < percent) keys = randomKeys(random);
  }
}

template <std::size_t N>
void clearUnnamed(const std::array<std::string_view, N>& names, std::array<std::string, N>& keys) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i].size() != 2 || findName(names, names[i]) != static_cast<int>(i)) keys[i].clear();
  }
}

LayoutRecord randomLayout(std::mt19937& random) {
  LayoutRecord layout;
  layout.fileName = "random.txt";
  layout.setType = 2 + static_cast<int>(random() % 2);
  static const char* fingerings[] = {"Qwerty", "Pyojun", "Gong", "Gong3", "Unknown"};
  layout.fingering = fingerings[random() % 5];
  fill(random, layout.initialKeys, 90);
  fill(random, layout.medialKeys, 90);
  fill(random, layout.finalKeys, 70);
  fill(random, layout.signKeys, 60);
  fill(random, layout.symbolKeys, 40);
  // The typographic quotes, typed as the plain quote keys, are what the
  // stand-ins are for: give them keys most of the time.
  for (int k = 0; k < kSymbolCount; ++k) {
    const auto name = SymbolNames[k];
    if ((name == "\xA1\xAE" || name == "\xA1\xB0") && random() % 4 != 0) {
      layout.symbolKeys[k] = randomKeys(random);
    }
  }
  // No layout file gives a key to a nameless entry (a fill code), to the
  // second of two entries of one name, or to a symbol named by one byte (a sign's name).
  clearUnnamed(InitialNames, layout.initialKeys);
  clearUnnamed(MedialNames, layout.medialKeys);
  clearUnnamed(FinalNames, layout.finalKeys);
  clearUnnamed(SymbolNames, layout.symbolKeys);
  return layout;
}

std::string randomText(std::mt19937& random, int characters) {
  std::string text;
  for (int i = 0; i < characters; ++i) {
    const int kind = static_cast<int>(random() % 20);
    if (kind < 12) {
      text += johab(2 + static_cast<int>(random() % 19), 3 + static_cast<int>(random() % 26),
                    1 + static_cast<int>(random() % 29));
    } else if (kind < 14) {
      text += ' ';
    } else if (kind < 15) {
      text += random() % 2 ? "\n" : "  ";
    } else if (kind < 17) {
      text += SignChars[random() % SignChars.size()];
    } else if (kind < 19) {
      const std::uint16_t code = SymbolCodes[random() % kSymbolCount];
      text += static_cast<char>(code >> 8);
      text += static_cast<char>(code & 0xFF);
    } else {
      text += "\xA1\xAE";  // not Johab: skipped as a two-byte code
    }
  }
  return text;
}

// The key stream of a layout typed on a text, plainly.
std::string keyStreamOf(const LayoutRecord& layout, const std::string& text) {
  TextModeState mode;
  std::string translated;
  translateTextMode(mode, text.data(), text.size(), translated);
  finishTextMode(mode, translated);
  ScanState scan;
  auto tally = std::make_unique<ScanTally>();
  CharacterPiece characters;
  scanText(scan, reinterpret_cast<const unsigned char*>(translated.data()), translated.size(),
           *tally, characters);
  std::string stream;
  transcribe(layout, characters, stream);
  return stream;
}

// Same-finger skipgrams of a key stream, stroke by stroke.
Count plainSkipgrams(const KeyTable& keys, const std::string& stream) {
  std::vector<int> strokes;  // -1 for a break
  int previous = -1;
  for (const char c : stream) {
    const int b = static_cast<unsigned char>(c);
    if (b == kUntreatedMarker) {
      strokes.push_back(-1);
      previous = -1;
      continue;
    }
    if (b == previous && (b == ' ' || b == '\n')) continue;
    strokes.push_back(b);
    previous = b;
  }
  Count n = 0;
  for (std::size_t i = 2; i < strokes.size(); ++i) {
    if (strokes[i - 2] < 0 || strokes[i - 1] < 0 || strokes[i] < 0) continue;
    n += isSameFingerSkipgram(keys, strokes[i - 2], strokes[i]);
  }
  return n;
}

// Where two layouts differ, for a readable failure.
std::string difference(const LayoutRecord& a, const LayoutRecord& b) {
  std::string text;
  auto table = [&text](const char* name, const auto& x, const auto& y) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] != y[i]) text += std::string(name) + "[" + std::to_string(i) + "] ";
    }
  };
  table("initial", a.initialKeys, b.initialKeys);
  table("medial", a.medialKeys, b.medialKeys);
  table("final", a.finalKeys, b.finalKeys);
  table("sign", a.signKeys, b.signKeys);
  table("symbol", a.symbolKeys, b.symbolKeys);
  if (a.setType != b.setType || a.fingering != b.fingering) text += "set type or fingering";
  return text;
}

KeystrokeCounts withoutRuns(KeystrokeCounts counts) {
  counts.oneHandRuns = {};
  counts.sameFingerRuns = {};
  counts.sameKeyRuns = {};
  return counts;
}

// What the permuted layout counts, from the permuted tables built whole: the
// plain sums permutedObjectiveCounts adds up pair by pair instead.
ObjectiveCounts tableObjectiveCounts(const KeyTable& keys, const SymbolCounts& symbols,
                                     const KeyPermutation& sigma,
                                     const ObjectiveBoard* board = nullptr) {
  const std::vector<Count> pairs = permutedPairCounts(symbols, sigma);
  ObjectiveCounts o = objectiveCounts(keyPairKeystrokeCounts(keys, pairs),
                                      sameFingerSkipgrams(keys, permutedSkipPairs(symbols, sigma)),
                                      symbols.syllables);
  if (board != nullptr) {
    addKeyPairStrokeCounts(*board, keys, pairs, o);
    for (const KeyTriple& t : symbols.triples) {
      const KeyTripleStrokes k = keyTripleStrokes(
          board->tables, symbolByte(symbols, sigma, t.first), symbolByte(symbols, sigma, t.second),
          symbolByte(symbols, sigma, t.third));
      o.strokeTriples += t.count * k.triples;
      o.redirect += t.count * k.redirect;
      o.badRedirect += t.count * k.badRedirect;
    }
  }
  return o;
}

// A pass with a workspace kept from other passes (other layouts, boards,
// texts) counts what a pass with fresh memory counts.
void expectSameSymbols(const SymbolCounts& kept, const SymbolCounts& fresh) {
  EXPECT_TRUE(kept.pairs == fresh.pairs);
  EXPECT_TRUE(kept.skipPairs == fresh.skipPairs);
  EXPECT_EQ(kept.pairRows, fresh.pairRows);
  EXPECT_EQ(kept.skipRows, fresh.skipRows);
  EXPECT_EQ(kept.triples.size(), fresh.triples.size());
  for (std::size_t i = 0; i < std::min(kept.triples.size(), fresh.triples.size()); ++i) {
    const KeyTriple &a = kept.triples[i], &b = fresh.triples[i];
    EXPECT_TRUE(a.first == b.first && a.second == b.second && a.third == b.third &&
                a.count == b.count)
        << "triple " << i;
  }
  EXPECT_EQ(kept.fixedByte, fresh.fixedByte);
  EXPECT_EQ(kept.syllables, fresh.syllables);
}

void expectSameEvaluation(const ExactEvaluation& kept, const ExactEvaluation& fresh) {
  EXPECT_EQ(kept.text, fresh.text);
  ASSERT_EQ(kept.layouts.size(), fresh.layouts.size());
  for (std::size_t i = 0; i < kept.layouts.size(); ++i) {
    EXPECT_EQ(kept.layouts[i].keystrokes, fresh.layouts[i].keystrokes);
    EXPECT_EQ(kept.layouts[i].untreated, fresh.layouts[i].untreated);
    EXPECT_EQ(kept.layouts[i].skipgrams, fresh.layouts[i].skipgrams);
    EXPECT_EQ(kept.layouts[i].strokes, fresh.layouts[i].strokes);
  }
}

TEST(PermutationExactness, PermutedCountsEqualTheRewrittenLayoutTypedInFull) {
  std::mt19937 random(20240607);
  const TempDirectory directory;
  int checkedSwaps = 0;
  // Kept from trial to trial, as a caller of many passes keeps them.
  SamplePassWorkspace workspace;
  SymbolCounts keptSymbols;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const LayoutRecord start = randomLayout(random);
    KeyTable keys{};
    setupKeyTable(start, keys);
    KeyMoveOptions options;
    options.keepHands = random() % 2 == 0;
    options.moveKeys = random() % 2 == 0;
    options.swapLevels = options.moveKeys && random() % 3 == 0;
    options.numberRow = random() % 2 == 0;
    if (random() % 3 == 0) options.allowed = "qwertasdfgzxcv;'\"yuiophjklbnm1234567890";
    KeyMoveSet moves;
    std::string error;
    if (!makeKeyMoveSet(start, keys, options, moves, error)) continue;

    const std::string text = randomText(random, 150 + static_cast<int>(random() % 400));
    const std::string samplePath = directory.write("sample.txt", text);
    const auto standIns = quoteStandIns(start, keys);
    ASSERT_TRUE(standIns.has_value());
    SymbolCounts symbols;
    ASSERT_TRUE(countSymbols(samplePath, SampleEncoding::johab, start, standIns, symbols, error));
    ASSERT_TRUE(countSymbols(workspace, samplePath, SampleEncoding::johab, start, standIns,
                             keptSymbols, error));
    expectSameSymbols(keptSymbols, symbols);

    PermutationScorer scorer;
    ASSERT_TRUE(makePermutationScorer(keys, symbols, moves, kDefaultWeights, scorer, error))
        << error;
    ScorerState state = startScorerState(scorer);
    ObjectiveCounts counts;
    const int swaps = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < swaps; ++i) {
      const int swap = static_cast<int>(random() % scorer.swapSlots.size());
      swapScore(scorer, state, swap, counts);
      applySwap(scorer, state, swap, counts);
      ++checkedSwaps;
    }
    const KeyPermutation sigma = scorerPermutation(scorer, state.occupant);

    // The layout file of the permuted layout reads back as that layout.
    const LayoutRecord permuted = renamedKeys(start, sigma);
    const std::string layoutPath =
        directory.write("permuted.txt", layoutFileText(permuted, {"a comment"}));
    LayoutRecord reread;
    reread.fileName = "random.txt";
    ASSERT_TRUE(readLayoutFile(layoutPath, reread, error));
    ASSERT_EQ(difference(reread, permuted), "");

    // Typed in full: the walk over the real key stream, and the streaming analysis.
    const std::string stream = keyStreamOf(reread, text);
    const KeystrokeCounts full = withoutRuns(reference::referenceEvaluate(keys, stream));
    EXPECT_EQ(keyPairKeystrokeCounts(keys, permutedPairCounts(symbols, sigma)), full);
    EXPECT_EQ(permutedObjectiveCounts(keys, symbols, sigma),
              tableObjectiveCounts(keys, symbols, sigma));
    ExactEvaluation exact;
    ASSERT_TRUE(evaluateExactly(samplePath, SampleEncoding::johab, {&reread}, exact, error));
    EXPECT_EQ(withoutRuns(exact.layouts[0].keystrokes), full);
    ExactEvaluation keptExact;
    ASSERT_TRUE(evaluateExactly(workspace, samplePath, SampleEncoding::johab, {&reread, &start},
                                keptExact, error));
    keptExact.layouts.pop_back();
    expectSameEvaluation(keptExact, exact);

    const Count skipgrams = plainSkipgrams(keys, stream);
    EXPECT_EQ(sameFingerSkipgrams(keys, permutedSkipPairs(symbols, sigma)), skipgrams);
    EXPECT_EQ(exact.layouts[0].skipgrams, skipgrams);

    // The search's running counts, built from deltas, are the same counts.
    const ObjectiveCounts expected = objectiveCounts(full, skipgrams, exact.text.natnaeCount);
    EXPECT_EQ(state.counts, expected);
    EXPECT_EQ(state.score, objectiveScore(expected, kDefaultWeights));
  }
  EXPECT_GT(checkedSwaps, 100);  // the move sets were not all refused
}

// A short search on a random layout: its result is exact, and the same on
// any number of threads.
TEST(PermutationExactness, SearchResultsAreExactAndIndependentOfThreads) {
  std::mt19937 random(7);
  const TempDirectory directory;
  for (int trial = 0; trial < 6; ++trial) {
    const LayoutRecord start = randomLayout(random);
    KeyTable keys{};
    setupKeyTable(start, keys);
    KeyMoveSet moves;
    std::string error;
    if (!makeKeyMoveSet(start, keys, {}, moves, error)) continue;
    const std::string samplePath = directory.write("s.txt", randomText(random, 300));
    SymbolCounts symbols;
    ASSERT_TRUE(countSymbols(samplePath, SampleEncoding::johab, start, quoteStandIns(start, keys),
                             symbols, error));
    PermutationScorer scorer;
    ASSERT_TRUE(makePermutationScorer(keys, symbols, moves, kDefaultWeights, scorer, error))
        << error;
    SearchSettings settings;
    settings.seed = 99 + static_cast<unsigned>(trial);
    settings.iterations = 2000;
    settings.restarts = 5;
    settings.jobs = 1;
    const std::vector<RestartResult> one = searchLayouts(scorer, settings);
    settings.jobs = 3;
    const std::vector<RestartResult> three = searchLayouts(scorer, settings);
    ASSERT_EQ(one.size(), three.size());
    for (std::size_t r = 0; r < one.size(); ++r) {
      EXPECT_EQ(one[r].permutation, three[r].permutation);
      EXPECT_EQ(one[r].score, three[r].score);
      EXPECT_EQ(one[r].counts, permutedObjectiveCounts(keys, symbols, one[r].permutation));
      // The start layout is a candidate too: no restart ends worse than it.
      EXPECT_LE(one[r].score, objectiveScore(scorer.startCounts, kDefaultWeights));
    }
  }
}

// Several texts: the score a search reports is the weighted mean of each
// text's score of the layout it found, each worked out plainly from that
// text's pair counts.
TEST(PermutationExactness, SeveralTextsScoreTheirWeightedMean) {
  std::mt19937 random(31);
  const TempDirectory directory;
  int checked = 0;
  for (int trial = 0; trial < 6; ++trial) {
    const LayoutRecord start = randomLayout(random);
    KeyTable keys{};
    setupKeyTable(start, keys);
    KeyMoveSet moves;
    std::string error;
    if (!makeKeyMoveSet(start, keys, {}, moves, error)) continue;
    const auto standIns = quoteStandIns(start, keys);
    std::vector<SymbolCounts> symbols(2);
    for (int t = 0; t < 2; ++t) {
      const std::string path =
          directory.write("t" + std::to_string(t) + ".txt", randomText(random, 200 + 300 * t));
      ASSERT_TRUE(countSymbols(path, SampleEncoding::johab, start, standIns, symbols[t], error));
    }
    PermutationScorer first, second;
    ASSERT_TRUE(makePermutationScorer(keys, symbols[0], moves, kDefaultWeights, first, error));
    ASSERT_TRUE(makePermutationScorer(keys, symbols[1], moves, kDefaultWeights, second, error));
    const TextScorers texts{{&first, &second}, {1.0, 3.0}};
    SearchSettings settings;
    settings.seed = 5 + static_cast<unsigned>(trial);
    settings.iterations = 1500;
    settings.restarts = 2;
    for (const RestartResult& r : searchLayouts(texts, settings)) {
      const ObjectiveCounts a = permutedObjectiveCounts(keys, symbols[0], r.permutation);
      const ObjectiveCounts b = permutedObjectiveCounts(keys, symbols[1], r.permutation);
      ASSERT_EQ(r.textCounts.size(), 2u);
      EXPECT_EQ(r.textCounts[0], a);
      EXPECT_EQ(r.textCounts[1], b);
      const double mean =
          (objectiveScore(a, kDefaultWeights) + 3.0 * objectiveScore(b, kDefaultWeights)) / 4.0;
      EXPECT_NEAR(r.score, mean, 1e-12);
      ++checked;
    }
  }
  EXPECT_GT(checked, 4);
}

// Weights that give every term a part in the score, so that a wrong count of
// any one shows in it too.
ObjectiveWeights everyTermWeights() {
  ObjectiveWeights weights{};
  for (int t = 0; t < kObjectiveTerms; ++t) weights[t] = 1.0 + 0.25 * t;
  return weights;
}

// kbeval's own stroke figures of `layout` typed on `text` on `board`: its
// sample analysis and stroke walk, none of the optimiser's code.
StrokeFigures kbevalStrokeFigures(const LayoutRecord& layout, const Board& board,
                                  const std::string& text) {
  SampleAnalysis analysis = startSampleAnalysis({&layout}, nullptr, BoardChoice{&board, true});
  analyseSampleBytes(analysis, text.data(), text.size());
  finishSampleAnalysis(analysis);
  return layoutStrokeFigures(analysis, 0);
}

// The optimiser's stroke counts equal kbeval's stroke figures: counts
// exactly, efforts and distances to the millionth each they are rounded to.
void expectSameStrokeFigures(const ObjectiveCounts& o, const StrokeFigures& f) {
  EXPECT_EQ(o.strokes, f.strokes);
  EXPECT_EQ(o.strokePairs, f.pairs);
  EXPECT_EQ(o.alternation, f.alternation);
  EXPECT_EQ(o.rollIn, f.rollIn);
  EXPECT_EQ(o.rollOut, f.rollOut);
  EXPECT_EQ(o.scissor, f.scissor);
  EXPECT_EQ(o.lateral, f.lateral);
  const double distance = static_cast<double>(o.distanceUnits) / kStrokeUnitsPerOne;
  EXPECT_NEAR(distance, f.sameFingerDistance, 1e-6 * static_cast<double>(f.sameFinger) + 1e-9);
  const double effort = static_cast<double>(o.effortUnits) / kStrokeUnitsPerOne;
  EXPECT_NEAR(effort, f.effort, 1e-9 * f.effort + 1e-9);
  EXPECT_EQ(o.strokeTriples, f.triples);
  EXPECT_EQ(o.redirect, f.redirect);
  EXPECT_EQ(o.badRedirect, f.badRedirect);
}

// With the stroke terms, on every shipped board: each candidate's counts (after
// every swap) are what the permuted layout counts plainly, and the final one's
// are what the rewritten layout file counts typed in full, by the optimiser's
// full evaluation and by kbeval's own stroke walk. Half the trials leave the
// triple figures unweighed: the running counts leave them out, and they are
// counted afresh for the candidate.
TEST(PermutationExactness, StrokeTermsOnEveryBoardEqualTheRewrittenLayoutTypedInFull) {
  std::mt19937 random(20261209);
  const TempDirectory directory;
  int checkedSwaps = 0, checkedBoards[3] = {};
  const char* boardNames[] = {"ansi", "ortho", "split"};
  SamplePassWorkspace workspace;
  SymbolCounts keptSymbols;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ObjectiveWeights weights = everyTermWeights();
    if (trial / 3 % 2 == 1) weights[kRedirectTerm] = weights[kBadRedirectTerm] = 0;
    Board board;
    std::string error;
    ASSERT_TRUE(loadBoard(boardNames[trial % 3], board, error)) << error;
    const LayoutRecord start = randomLayout(random);
    if (missingBoardKey(board, start) >= 0) continue;
    KeyTable keys{};
    setupBoardKeyTable(board, start, keys);
    ObjectiveBoard strokeBoard;
    ASSERT_TRUE(makeObjectiveBoard(board, keys, strokeBoard, error)) << error;
    KeyMoveOptions options;
    options.keepHands = random() % 2 == 0;
    options.moveKeys = random() % 2 == 0;
    options.numberRow = random() % 2 == 0;
    if (random() % 3 == 0) options.allowed = "qwertasdfgzxcv;'\"yuiophjklbnm1234567890";
    KeyMoveSet moves;
    if (!makeKeyMoveSet(start, keys, options, moves, error)) continue;
    keepMovesOnBoard(board, moves);
    if (moves.swaps.empty()) continue;

    const std::string text = randomText(random, 150 + static_cast<int>(random() % 400));
    const std::string samplePath = directory.write("sample.txt", text);
    SymbolCounts symbols;
    ASSERT_TRUE(countSymbols(samplePath, SampleEncoding::johab, start, quoteStandIns(start, keys),
                             symbols, error));
    ASSERT_TRUE(countSymbols(workspace, samplePath, SampleEncoding::johab, start,
                             quoteStandIns(start, keys), keptSymbols, error));
    expectSameSymbols(keptSymbols, symbols);
    PermutationScorer scorer;
    ASSERT_TRUE(makePermutationScorer(keys, &strokeBoard, symbols, moves, weights, scorer, error))
        << error;
    ScorerState state = startScorerState(scorer);
    const int swaps = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < swaps; ++i) {
      const int swap = static_cast<int>(random() % scorer.swapSlots.size());
      ObjectiveCounts counts;
      const double score = swapScore(scorer, state, swap, counts);
      applySwap(scorer, state, swap, counts);
      const ObjectiveCounts plain = permutedObjectiveCounts(
          keys, symbols, scorerPermutation(scorer, state.occupant), &strokeBoard);
      ASSERT_EQ(plain, tableObjectiveCounts(
                           keys, symbols, scorerPermutation(scorer, state.occupant), &strokeBoard));
      ObjectiveCounts counted = state.counts;
      countTriples(scorer, state.occupant, counted);
      ASSERT_EQ(counted, plain) << "swap " << i;
      if (scorer.triples.scored) {
        ASSERT_EQ(counts, plain) << "swap " << i;
      }
      EXPECT_EQ(score, objectiveScore(plain, weights));
      ++checkedSwaps;
    }
    const KeyPermutation sigma = scorerPermutation(scorer, state.occupant);
    const LayoutRecord permuted = renamedKeys(start, sigma);
    const std::string layoutPath =
        directory.write("permuted.txt", layoutFileText(permuted, {"a comment"}));
    LayoutRecord reread;
    reread.fileName = "random.txt";
    ASSERT_TRUE(readLayoutFile(layoutPath, reread, error));
    ASSERT_EQ(difference(reread, permuted), "");
    ASSERT_LT(missingBoardKey(board, reread), 0);

    ExactEvaluation exact;
    ASSERT_TRUE(
        evaluateExactly(samplePath, SampleEncoding::johab, {&reread}, exact, error, &board));
    ExactEvaluation keptExact;
    ASSERT_TRUE(evaluateExactly(workspace, samplePath, SampleEncoding::johab, {&reread}, keptExact,
                                error, &board));
    expectSameEvaluation(keptExact, exact);
    const ObjectiveCounts full = exactObjectiveCounts(exact.layouts[0], exact.text);
    ObjectiveCounts counted = state.counts;
    countTriples(scorer, state.occupant, counted);
    EXPECT_EQ(counted, full);
    EXPECT_EQ(state.score, objectiveScore(full, weights));
    expectSameStrokeFigures(counted, kbevalStrokeFigures(reread, board, text));
    ++checkedBoards[trial % 3];
  }
  EXPECT_GT(checkedSwaps, 100);
  for (const int checked : checkedBoards) EXPECT_GT(checked, 3);
}

// One random start layout with its scorer, on a shipped board or none.
struct RandomScorer {
  LayoutRecord start;
  KeyTable keys{};
  ObjectiveBoard strokeBoard;
  bool onBoard = false;
  KeyMoveSet moves;
  std::vector<SymbolCounts> symbols;
  std::vector<PermutationScorer> scorers;
};

// False when the layout or its move set is refused (the caller draws again).
bool makeRandomScorer(std::mt19937& random, const TempDirectory& directory,
                      const ObjectiveWeights& weights, int texts, RandomScorer& r) {
  const char* boardNames[] = {"ansi", "ortho", "split", nullptr};
  const char* boardName = boardNames[random() % 4];
  Board board;
  std::string error;
  if (boardName != nullptr && !loadBoard(boardName, board, error)) return false;
  r.start = randomLayout(random);
  r.onBoard = boardName != nullptr;
  if (r.onBoard) {
    if (missingBoardKey(board, r.start) >= 0) return false;
    setupBoardKeyTable(board, r.start, r.keys);
    if (!makeObjectiveBoard(board, r.keys, r.strokeBoard, error)) return false;
  } else {
    setupKeyTable(r.start, r.keys);
  }
  KeyMoveOptions options;
  options.keepHands = random() % 2 == 0;
  options.moveKeys = random() % 3 == 0;
  options.swapLevels = options.moveKeys && random() % 2 == 0;
  options.numberRow = random() % 2 == 0;
  if (!makeKeyMoveSet(r.start, r.keys, options, r.moves, error)) return false;
  if (r.onBoard) keepMovesOnBoard(board, r.moves);
  if (r.moves.swaps.empty()) return false;
  r.symbols.resize(static_cast<std::size_t>(texts));
  r.scorers.resize(static_cast<std::size_t>(texts));
  for (int t = 0; t < texts; ++t) {
    const std::string path =
        directory.write("t" + std::to_string(t) + ".txt",
                        randomText(random, 100 + static_cast<int>(random() % 500)));
    if (!countSymbols(path, SampleEncoding::johab, r.start, quoteStandIns(r.start, r.keys),
                      r.symbols[t], error) ||
        !makePermutationScorer(r.keys, r.onBoard ? &r.strokeBoard : nullptr, r.symbols[t], r.moves,
                               weights, r.scorers[t], error)) {
      ADD_FAILURE() << error;
      return false;
    }
  }
  return true;
}

// Weights of every kind a designer gives: the defaults, every term but the
// triples', one term alone, and one far above the others.
ObjectiveWeights randomWeights(std::mt19937& random) {
  ObjectiveWeights weights = kDefaultWeights;
  switch (random() % 4) {
    case 0:
      break;
    case 1:
      weights = everyTermWeights();
      weights[kRedirectTerm] = weights[kBadRedirectTerm] = 0;
      break;
    case 2:
      weights = {};
      weights[random() % kRedirectTerm] = 1;
      break;
    default:
      weights[random() % kRedirectTerm] = 1e9;
      break;
  }
  return weights;
}

// A swap's estimate holds its exact score within its margin, and that margin
// is far below anything a weight can tell apart; after random walks of swaps,
// for every swap of every move set, on every board and none. With the triple
// figures weighed there is no estimate.
TEST(PermutationExactness, EstimatesHoldTheExactScoreWithinATinyMargin) {
  std::mt19937 random(20261211);
  const TempDirectory directory;
  int checked = 0, refused = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ObjectiveWeights weights = randomWeights(random);
    const bool triples = trial % 10 == 9;
    if (triples) weights[kRedirectTerm] = 1;
    RandomScorer r;
    if (!makeRandomScorer(random, directory, weights, 1, r)) continue;
    const PermutationScorer& scorer = r.scorers[0];
    double weightSum = 0;
    for (const double w : weights) weightSum += w;
    ScorerState state = startScorerState(scorer);
    for (int step = 0; step < 6; ++step) {
      for (int swap = 0; swap < static_cast<int>(scorer.swapSlots.size()); ++swap) {
        SwapEstimate estimate;
        ObjectiveCounts counts;
        const double exact = swapScore(scorer, state, swap, counts);
        if (!estimateSwap(scorer, state, swap, estimate)) {
          EXPECT_TRUE(triples && r.onBoard);
          ++refused;
          continue;
        }
        ASSERT_LE(std::fabs(estimate.score - exact), estimate.margin)
            << "step " << step << " swap " << swap;
        ASSERT_LE(estimate.margin, 1e-8 * weightSum);
        ++checked;
      }
      const int swap = static_cast<int>(random() % scorer.swapSlots.size());
      ObjectiveCounts counts;
      swapScore(scorer, state, swap, counts);
      applySwap(scorer, state, swap, counts);
    }
  }
  EXPECT_GT(checked, 5000);
  EXPECT_GT(refused, 0);
}

// The search rules swaps out by their estimates only where the exact score
// would decide the same: with and without them, every restart ends on the
// same layout after the same number of candidates, whatever the move set,
// board, weights, texts and bound on keys moved.
TEST(PermutationExactness, EstimatesNeverChangeWhatTheSearchFinds) {
  std::mt19937 random(1211);
  const TempDirectory directory;
  int compared = 0;
  for (int trial = 0; trial < 16; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int texts = 1 + trial % 2;
    RandomScorer r;
    if (!makeRandomScorer(random, directory, randomWeights(random), texts, r)) continue;
    TextScorers scorers;
    for (int t = 0; t < texts; ++t) {
      scorers.scorers.push_back(&r.scorers[t]);
      scorers.weights.push_back(1.0 + 2.0 * t);
    }
    SearchSettings settings;
    settings.seed = 40 + static_cast<unsigned>(trial);
    settings.iterations = 3000;
    settings.maxMoved = trial % 3 == 2 ? 4 : 0;
    for (int restart = 0; restart < 2; ++restart) {
      settings.estimates = true;
      const RestartResult fast = searchOnce(scorers, settings, restart);
      settings.estimates = false;
      const RestartResult exact = searchOnce(scorers, settings, restart);
      EXPECT_EQ(fast.permutation, exact.permutation);
      EXPECT_EQ(fast.score, exact.score);
      EXPECT_EQ(fast.textCounts, exact.textCounts);
      EXPECT_EQ(fast.candidates, exact.candidates);
      ++compared;
    }
  }
  EXPECT_GT(compared, 16);
}

// The differential check on a real text: the start layout's stroke counts as
// the optimiser holds them are kbeval's stroke figures, on every shipped board.
TEST(PermutationExactness, StartStrokeCountsAreKbevalsStrokeFigures) {
  const std::string examples = KBEVAL_SOURCE_DIR "/examples";
  LayoutRecord start;
  start.fileName = "2-standard.txt";
  std::string error;
  ASSERT_TRUE(readLayoutFile(examples + "/keyboard/2-standard.txt", start, error)) << error;
  const std::string samplePath = examples + "/sample.txt";
  const std::string text = testing::readFile(samplePath);
  for (const char* name : {"ansi", "ortho", "split"}) {
    SCOPED_TRACE(name);
    Board board;
    ASSERT_TRUE(loadBoard(name, board, error)) << error;
    KeyTable keys{};
    setupBoardKeyTable(board, start, keys);
    ObjectiveBoard strokeBoard;
    ASSERT_TRUE(makeObjectiveBoard(board, keys, strokeBoard, error)) << error;
    KeyMoveSet moves;
    ASSERT_TRUE(makeKeyMoveSet(start, keys, {}, moves, error)) << error;
    SymbolCounts symbols;
    ASSERT_TRUE(countSymbols(samplePath, SampleEncoding::johab, start, quoteStandIns(start, keys),
                             symbols, error));
    PermutationScorer scorer;
    ASSERT_TRUE(
        makePermutationScorer(keys, &strokeBoard, symbols, moves, kDefaultWeights, scorer, error))
        << error;
    const StrokeFigures figures = kbevalStrokeFigures(start, board, text);
    EXPECT_GT(figures.sameFinger, 0);
    EXPECT_GT(figures.scissor + figures.lateral, 0);
    expectSameStrokeFigures(scorer.startCounts, figures);
  }
}

// Ties, worked out by hand. A layout of three jamo: ㄱ on r and ㄴ on t (both
// the left index finger's, top row; the only swap trades them), ㅏ on k. The
// text 가가나 strokes r k r k t k (a space-free line). With effort the only
// weight, the score is the mean effort per stroke; r and k cost 1:
//   t costs 1:   both arrangements score 6/6 = 1: a tie, and the start (no key
//                moved) is the layout kept;
//   t costs 2:   start (1+1+1+1+2+1)/6 = 7/6, swapped (2+1+2+1+1+1)/6 = 8/6:
//                the start;
//   t costs 0.5: start 5.5/6, swapped (0.5+1+0.5+1+1+1)/6 = 5/6: the swap.
TEST(PermutationExactness, TiesKeepTheLayoutNearestTheStart) {
  const TempDirectory directory;
  LayoutRecord start;
  start.fileName = "tiny.txt";
  std::string error;
  applyLayoutText("set type:2\nfingering: Pyojun\n1\t\xA4\xA1\tr\n1\t\xA4\xA4\tt\n2\t\xA4\xBF\tk\n",
                  start);
  const std::string text = johab(2, 3, 1) + johab(2, 3, 1) + johab(4, 3, 1);
  const std::string samplePath = directory.write("s.txt", text);
  struct Case {
    const char* effortOfT;
    double score;
    bool swapped;
  };
  const Case cases[] = {{"1", 1.0, false}, {"2", 7.0 / 6, false}, {"0.5", 5.0 / 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effortOfT);
    const std::string boardText =
        std::string("space 5 4 thumb thumb - 1\n") + "enter 12 2 home R5 - 1\n" +
        "r 4 1 top L2 - 1\n" + "t 5 1 top L2 inner " + c.effortOfT + "\n" + "k 8 2 home R3 - 1\n";
    Board board;
    ASSERT_TRUE(parseBoard(boardText, "tiny.board", board, error)) << error;
    KeyTable keys{};
    setupBoardKeyTable(board, start, keys);
    ObjectiveBoard strokeBoard;
    ASSERT_TRUE(makeObjectiveBoard(board, keys, strokeBoard, error)) << error;
    KeyMoveSet moves;
    ASSERT_TRUE(makeKeyMoveSet(start, keys, {}, moves, error)) << error;
    ASSERT_EQ(moves.swaps.size(), 1u);
    SymbolCounts symbols;
    ASSERT_TRUE(countSymbols(samplePath, SampleEncoding::johab, start, quoteStandIns(start, keys),
                             symbols, error));
    ObjectiveWeights weights{};
    weights[kEffortTerm] = 1;
    PermutationScorer scorer;
    ASSERT_TRUE(makePermutationScorer(keys, &strokeBoard, symbols, moves, weights, scorer, error))
        << error;
    SearchSettings settings;
    settings.iterations = 200;
    for (const int restarts : {1, 7}) {
      settings.restarts = restarts;
      settings.jobs = static_cast<unsigned>(restarts == 1 ? 1 : 3);
      for (const RestartResult& r : searchLayouts(scorer, settings)) {
        EXPECT_NEAR(r.score, c.score, 1e-12);
        EXPECT_EQ(r.permutation['r'] == 't', c.swapped);
        EXPECT_EQ(keysMoved(r.permutation), c.swapped ? 2 : 0);
      }
    }
  }
}

// With the default weights the objective tells apart the keys of one finger
// and row, which the keystroke counts alone cannot: from the 2-set standard on
// the shipped sample, no layout a search ends on scores the same as the one
// with the contents of two such keys of different effort traded. (Keys of
// equal effort, B and N under the Pyojun fingering, differ only in their
// same-finger distances, which contents that never meet on one hand do not
// show: those may tie, and the layout nearest the start is kept.)
TEST(PermutationExactness, DefaultWeightsTellKeysOfOneFingerAndRowApart) {
  const std::string examples = KBEVAL_SOURCE_DIR "/examples";
  LayoutRecord start;
  start.fileName = "2-standard.txt";
  std::string error;
  ASSERT_TRUE(readLayoutFile(examples + "/keyboard/2-standard.txt", start, error)) << error;
  const std::string samplePath = examples + "/sample.txt";
  KeyTable keys{};
  setupBoardKeyTable(ansiBoard(), start, keys);
  ObjectiveBoard strokeBoard;
  ASSERT_TRUE(makeObjectiveBoard(ansiBoard(), keys, strokeBoard, error)) << error;
  KeyMoveSet moves;
  ASSERT_TRUE(makeKeyMoveSet(start, keys, {}, moves, error)) << error;
  SymbolCounts symbols;
  ASSERT_TRUE(countSymbols(samplePath, SampleEncoding::johab, start, quoteStandIns(start, keys),
                           symbols, error));
  PermutationScorer scorer;
  ASSERT_TRUE(
      makePermutationScorer(keys, &strokeBoard, symbols, moves, kDefaultWeights, scorer, error))
      << error;
  SearchSettings settings;
  settings.iterations = 20000;
  settings.restarts = 3;
  int traded = 0;
  for (const RestartResult& r : searchLayouts(scorer, settings)) {
    // The start byte whose content key byte u holds now.
    auto holder = [&r](unsigned char u) {
      int b = 0;
      while (r.permutation[b] != u) ++b;
      return b;
    };
    for (const auto& x : moves.units) {
      for (const auto& y : moves.units) {
        const unsigned char u = x[0], v = y[0];
        if (u >= v || keys[u].finger != keys[v].finger || keys[u].row != keys[v].row ||
            keys[u].shift != keys[v].shift) {
          continue;
        }
        KeyPermutation other = r.permutation;
        std::swap(other[holder(u)], other[holder(v)]);
        const double score = objectiveScore(
            permutedObjectiveCounts(keys, symbols, other, &strokeBoard), kDefaultWeights);
        const bool sameEffort =
            strokeBoard.effortUnits[static_cast<std::size_t>(physicalKeyOf(u))] ==
            strokeBoard.effortUnits[static_cast<std::size_t>(physicalKeyOf(v))];
        if (sameEffort) continue;
        EXPECT_NE(score, r.score) << u << " and " << v;
        ++traded;
      }
    }
  }
  EXPECT_GT(traded, 20);
}

}  // namespace
}  // namespace kbeval
