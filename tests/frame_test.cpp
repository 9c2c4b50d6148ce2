// The frame loop: when the menu goes out, the once-a-second overlay of zone
// boxes, selection box and banner, and what a hidden administrator gets.
#include <map>

#include "tests/support/bsp_fixture.h"
#include "tests/support/menu_driver.h"

namespace {

using menu::Box;
using menu::Editor;
using menu::Received;

// Map activation sets the game time to 1.0; every frame length below is a
// sum of powers of two, so the times compared are exact.

bool IsOverlay(const Received& r) { return !r.hud.empty(); }

// The overlay a second after the last frame; the short frame before it keeps
// the time strictly later than the due time.
Received NextOverlay(Editor& ed) {
  // Anything sent on this short frame is discarded, so a caller that wants to check a pending menu
  // has to run a frame of its own before calling here.
  ed.Frame();
  Received r = ed.Frame(1.0f);
  EXPECT_TRUE(IsOverlay(r)) << "an overlay at " << ed.s().Time();
  return r;
}

// A menu goes out only after something marks it, and two things do so here: a key that changes the
// menu, and an overlay, after which the same menu is sent again one frame later.
TEST(FrameMenu, DirtyMenuIsSentOnceUntilMarkedAgain) {
  Editor ed = menu::StartEditor();
  ed.Settle();
  ed.Send({"slot1"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kAddSpawn});
  // All the short frames up to the one-second frame below must fit inside the second after the
  // last overlay; otherwise an overlay would fall among them and these frames would not be empty.
  for (int i = 0; i < 5; i++) EXPECT_TRUE(ed.Frame().Nothing()) << "frame " << i << " after the menu went out";
  ed.Send({"slot5"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  EXPECT_TRUE(ed.Frame().Nothing());
  // The overlay marks it: sent on the frame after, then quiet again.
  Received overlay = ed.Frame(1.0f);
  EXPECT_TRUE(IsOverlay(overlay));
  EXPECT_TRUE(overlay.menus.empty());
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  EXPECT_TRUE(ed.Frame().Nothing());
}

// The due time is compared with "later than", not "at or later than", so a frame landing exactly
// on it draws nothing and the overlay waits for the next frame, however long that is.
TEST(FrameOverlay, ComesOnlyStrictlyAfterItsTime) {
  Editor ed = menu::StartEditor();
  Received first = ed.Frame(0.5f);   // 1.5: due again at 2.5
  EXPECT_EQ(first.hud, std::vector<std::string>{harness::kBanner});
  EXPECT_EQ(first.menus, std::vector<std::string>{menu::kMain});
  Received equal = ed.Frame(1.0f);   // exactly 2.5
  // The case rests on exact equality. 1.0 + 0.5 + 1.0 is exact in binary; with a step such as 0.1
  // the time could miss 2.5 and the checks below would no longer test the boundary.
  ASSERT_EQ(ed.s().Time(), 2.5f);
  EXPECT_TRUE(equal.hud.empty());
  EXPECT_TRUE(equal.boxes.empty() && equal.zones.empty());
  EXPECT_EQ(equal.menus, std::vector<std::string>{menu::kMain}) << "the first overlay's mark";
  Received later = ed.Frame(0.25f);  // 2.75
  EXPECT_EQ(later.hud, std::vector<std::string>{harness::kBanner});
  // The zones belong to the same overlay as the banner: both were held back at 2.5 and both come
  // now.
  EXPECT_EQ(later.zones, menu::ZoneBoxes(ed.s(), ed.admin()));
}

// Frame i ends at 1 + (i + 1) * dt. With dt = 0.125 frame 0 draws at 1.125, frame 8 lands exactly
// on the due time 2.125 and stays empty, and frame 9 draws at 2.25. So a length that divides the
// second evenly costs one frame extra, while at 1.5 every frame is past its due time and draws.
struct Cadence {
  float dt;
  int frames;
  std::vector<int> overlays;   // the frames that draw one, counted from 0
};

TEST(FrameOverlay, OnePerElapsedSecond) {
  const Cadence cadences[] = {
    {0.25f, 16, {0, 5, 10, 15}},   // 2.25 and 3.5 equal the due time: a quarter second later
    {0.5f, 8, {0, 3, 6}},
    {0.125f, 20, {0, 9, 18}},
    {1.0f, 5, {0, 2, 4}},
    {1.5f, 4, {0, 1, 2, 3}},
  };
  for (const Cadence& c : cadences) {
    SCOPED_TRACE("frames of " + std::to_string(c.dt) + " s");
    Editor ed = menu::StartEditor();
    // Computed once for the whole run, which holds because the administrator does not move and the
    // nearest-first order therefore stays the same.
    const std::vector<Box> zones = menu::ZoneBoxes(ed.s(), ed.admin());
    // Without zones the comparisons below would match empty lists and prove nothing.
    ASSERT_FALSE(zones.empty());
    std::vector<int> drawn;
    bool overlayBefore = false;
    for (int i = 0; i < c.frames; i++) {
      // The frame has not run yet, so dt is added to give the time at which it will be judged.
      SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(ed.s().Time() + c.dt));
      Received r = ed.Frame(c.dt);
      if (IsOverlay(r)) {
        drawn.push_back(i);
        EXPECT_EQ(r.hud, std::vector<std::string>{harness::kBanner});
        EXPECT_EQ(r.zones, zones);
      } else {
        EXPECT_TRUE(r.zones.empty());
      }
      // Frame 0 carries the menu still pending from the start; after that a menu is owed only by
      // an overlay on the frame before. At 1.5 seconds a frame this means a menu on every frame.
      bool menuDue = i == 0 || overlayBefore;
      EXPECT_EQ(r.menus, menuDue ? std::vector<std::string>{menu::kMain} : std::vector<std::string>());
      // Updated after the menu check, since an overlay affects the next frame's menu and not its
      // own.
      overlayBefore = IsOverlay(r);
    }
    EXPECT_EQ(drawn, c.overlays);
  }
}

// The next due time counts from the frame that drew, not from the time that was missed. The
// overlay due at 2.25 comes at 4.25, so the next is due at 5.25, which frame 3 only equals, and
// frame 4 draws at 5.5. Counting from 2.25 instead would give 3.25 and a wrong overlay at 4.75.
TEST(FrameOverlay, LateFrameShiftsTheNext) {
  Editor ed = menu::StartEditor();
  const float dts[] = {0.25f, 3.0f, 0.5f, 0.5f, 0.25f};   // 1.25, 4.25, 4.75, 5.25, 5.5
  const bool overlay[] = {true, true, false, false, true};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    Received r = ed.Frame(dts[i]);
    EXPECT_EQ(r.hud.size(), overlay[i] ? 1u : 0u) << "at " << ed.s().Time();
    EXPECT_EQ(r.zones.size(), overlay[i] ? menu::ZoneBoxes(ed.s(), ed.admin()).size() : 0u) << "the lateness is not made up";
  }
}

TEST(FrameOverlay, MenuGoesBeforeTheOverlay) {
  Editor ed = menu::StartEditor();
  // The order string holds one letter for each thing received, in order of arrival: m for the
  // menu, z for each zone box, h for the banner, and b for a selection box in the tests further
  // down.
  const std::string zoneLetters(menu::ZoneBoxes(ed.s(), ed.admin()).size(), 'z');
  Received first = ed.Frame(0.25f);
  EXPECT_EQ(first.order, "m" + zoneLetters + "h");
  Received second = ed.Frame();
  EXPECT_EQ(second.order, "m") << "the overlay's mark goes out on the next frame, not the same one";
  // A key pressed just before an overlay frame: its menu, then the overlay.
  ed.Send({"slot3"});
  Received both = ed.Frame(1.0f);
  EXPECT_EQ(both.order, "m" + zoneLetters + "h");
  EXPECT_EQ(both.menus, std::vector<std::string>{menu::kAddItem});
  // The overlay marks whichever menu is open, so the item menu is repeated here and not the main
  // menu.
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kAddItem});
}

// Bounds of the bundled map's brush models *1 and *2.
// The zones' model bounds, widened by the engine's unit on every side.
const sim::Vec3 kMin1 = {-497, -497, -1}, kMax1 = {-239, -239, 129};
// Less the added unit this is 240 to 496 in x and y and 0 to 128 in z, the first model's bounds
// mirrored through the origin in x and y.
const sim::Vec3 kMin2 = {239, 239, -1}, kMax2 = {497, 497, 129};

// One zone of a class at a time: each type's box in its colour.
TEST(FrameOverlay, ZoneBoxesInTheirColours) {
  struct Case {
    const char* classname;
    const char* model;
    Box box;
  };
  // Type 1 is not set below, so the buy zone's green is the default; the other four colours come
  // from the cvars and differ from one another, so a mixed-up type shows.
  const Case cases[] = {
    {"func_buyzone", "*2", {kMin2, kMax2, 10, 0, 255, 0}},
    {"func_bomb_target", "*1", {kMin1, kMax1, 10, 255, 128, 0}},
    {"func_hostage_rescue", "*1", {kMin1, kMax1, 10, 10, 20, 30}},
    {"func_vip_safetyzone", "*2", {kMin2, kMax2, 10, 40, 50, 60}},
    {"func_escapezone", "*2", {kMin2, kMax2, 10, 70, 80, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classname);
    auto s = harness::StartServer();
    s->SetCvar("specialzone_type_2", "func_bomb_target;255;128;0");
    s->SetCvar("specialzone_type_3", "func_hostage_rescue;10;20;30");
    s->SetCvar("specialzone_type_4", "func_vip_safetyzone;40;50;60");
    s->SetCvar("specialzone_type_5", "func_escapezone;70;80;90");
    sim::Bytes box = harness::ReadFile(harness::BundledMap("tessary_box.bsp"));
    std::string text = fixture::EntitiesOf(box);
    // Keeps the text up to and including the first block's closing brace and newline (hence the +
    // 2), which is the world entity, then adds one zone. The map's own buy zones and spawn points
    // are dropped, so any other box would be an error.
    text = text.substr(0, text.find("}\n") + 2) + "{\n\"model\" \"" + c.model + "\"\n\"classname\" \"" + c.classname +
           "\"\n}\n";
    s->AddMapBytes("one_zone", fixture::WithEntities(box, text));
    s->LoadMap("one_zone");
    int admin = s->Connect("host", "loopback").index;
    // The server passes to the editor here; s must not be used afterwards, only ed.s().
    Editor ed = menu::EditorOf(std::move(s), admin);
    Received first = ed.Frame(0.25f);
    EXPECT_EQ(first.zones, std::vector<Box>{c.box});
    EXPECT_TRUE(first.boxes.empty()) << "a zone takes no particles";
    EXPECT_EQ(NextOverlay(ed).zones, std::vector<Box>{c.box}) << "drawn anew each second";
  }
}

// Zones are outlined with beams, nearest first, ten at the most (the
// client's 128 beams, twelve a box); in a game without the laser sprite
// they are particle boxes, the nearest that fit within 3000 particles.
TEST(FrameOverlay, ZonesNearestFirstWithinTheClientsPools) {
  const Box near1 = {kMin1, kMax1, 10, 0, 255, 0}, near2 = {kMin2, kMax2, 10, 0, 255, 0};
  struct Case {
    const char* what;
    int extraZones;        // bomb targets on the first model besides the map's two buy zones
    bool laser;            // the game loads the laser sprite
    sim::Vec3 admin;
  };
  // Twelve beams a box make ten boxes 120 beams, the most allowed below. In the second case the
  // two buy zones and twelve bomb targets give fourteen candidates, so four have to be left out.
  const Case cases[] = {
    {"beams: every zone of the bundled map", 0, true, {-300, -300, 36}},
    {"beams: ten of fourteen, the nearest", 12, true, {300, 300, 36}},
    {"no laser sprite: the nearest box that fits", 0, false, {300, 300, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ServerOptions options;
    // The laser sprite is loaded along with the game's weapons, so turning that off is how a game
    // without the sprite is set up.
    options.gamePrecachesWeapons = c.laser;
    auto s = harness::StartServer(options);
    sim::Bytes box = harness::ReadFile(harness::BundledMap("tessary_box.bsp"));
    std::string text = fixture::EntitiesOf(box);
    // Every added zone shares model *1 and thus the first buy zone's distance; seen from (300,
    // 300) the second buy zone comes before all of them.
    for (int i = 0; i < c.extraZones; i++) text += "{\n\"model\" \"*1\"\n\"classname\" \"func_bomb_target\"\n}\n";
    s->AddMapBytes("zones", fixture::WithEntities(box, text));
    s->LoadMap("zones");
    int admin = s->Connect("host", "loopback").index;
    s->SetView(admin, c.admin, {0, 0, 0});
    s->SetCvar("spawnpoint_checks", "0");
    Editor ed = menu::EditorOf(std::move(s), admin);
    Received r;
    // Four frames last little more than a quarter second, so exactly one overlay is gathered and
    // no zone is counted twice.
    for (int frame = 0; frame < 4; frame++) {   // spread over a few frames
      Received f = ed.Frame(frame == 0 ? 0.25f : menu::kShortFrame);
      r.zones.insert(r.zones.end(), f.zones.begin(), f.zones.end());
      r.boxes.insert(r.boxes.end(), f.boxes.begin(), f.boxes.end());
    }
    std::vector<Box> expected = menu::ZoneBoxes(ed.s(), admin);
    if (c.laser) {
      EXPECT_EQ(r.zones, expected);
      EXPECT_EQ(r.zones.size(), std::min<size_t>(10, 2 + (size_t)c.extraZones));
      EXPECT_TRUE(r.boxes.empty());
      if (c.extraZones == 0) {
        EXPECT_EQ(r.zones, (std::vector<Box>{near1, near2}));
      }
    } else {
      EXPECT_TRUE(r.zones.empty());
      // At about 2600 particles a box the first fits within 3000 and the second does not; it is
      // left out whole rather than drawn in part.
      EXPECT_EQ(r.boxes, (std::vector<Box>{near2})) << "the nearer buy zone: both would take some 5200 particles";
    }
    const sim::ClientPool& pool = ed.s().Messages().Pool(admin);
    EXPECT_LE(pool.peakParticles, 3000);
    EXPECT_LE(pool.peakBeams, 120);
    EXPECT_EQ(pool.droppedParticles + pool.droppedBeams, 0);
  }
}

TEST(FrameOverlay, TypesWithoutEntities) {
  {
    SCOPED_TRACE("the bundled map: buy zones only, the nearest of them");
    Editor ed = menu::StartEditor();
    Received r = ed.Frame(0.25f);
    EXPECT_EQ(r.zones, menu::ZoneBoxes(ed.s(), ed.admin()));
    EXPECT_EQ(r.zones.size(), 2u);
    EXPECT_EQ(r.hud, std::vector<std::string>{harness::kBanner});
  }
  {
    SCOPED_TRACE("a type whose class the map lacks");
    auto s = harness::StartServer();
    // Replacing type 1 takes the class of the map's two buy zones out of the list, so they are no
    // longer outlined although they are still in the map.
    s->SetCvar("specialzone_type_1", "func_nothing_here;1;2;3");
    s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s->LoadMap("tessary_box");
    int admin = s->Connect("host", "loopback").index;
    Editor ed = menu::EditorOf(std::move(s), admin);
    Received r = ed.Frame(0.25f);
    EXPECT_TRUE(r.zones.empty());
    EXPECT_EQ(r.hud, std::vector<std::string>{harness::kBanner}) << "the banner still comes";
  }
}

TEST(FrameOverlay, SelectionBoxFollowsTheSelection) {
  Editor ed = menu::StartEditor();
  sim::Server& s = ed.s();
  // Ten units from the spawn point at (-400, -400, 36) in x and y, so that the removal key picks
  // that one.
  s.SetView(ed.admin(), {-390, -390, 36}, {0, 0, 0});
  const std::vector<Box> zones = menu::ZoneBoxes(s, ed.admin());
  Received first = ed.Frame(0.25f);
  EXPECT_TRUE(first.boxes.empty()) << "no selection, no white box";
  EXPECT_EQ(first.zones, zones);
  int selected = -1;
  for (int i : s.FindByClass("info_player_start"))
    if (s.Ent(i).Origin() == (sim::Vec3{-400, -400, 36})) selected = i;
  // Stops before -1 could be used as an entity index below.
  ASSERT_GE(selected, 0);

  ed.Send({"slot4"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::ConfirmRemove("info_player_start", "-400, -400, 36")});
  Received chosen = NextOverlay(ed);
  EXPECT_EQ(chosen.boxes, std::vector<Box>{menu::SelectionBox(s.Ent(selected))});
  EXPECT_EQ(chosen.zones, zones);
  EXPECT_EQ(chosen.order, "b" + std::string(zones.size(), 'z') + "h") << "the selection, then the zones, then the banner";

  ed.Send({"slot2"});   // cancel: the selection stays
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  EXPECT_EQ(NextOverlay(ed).boxes, std::vector<Box>{menu::SelectionBox(s.Ent(selected))});
  // Moved behind the editor's back: the box must come from the entity's present origin, one unit
  // to each side, so -350 gives -351 to -349 and 44 gives 43 to 45.
  s.SetOrigin(selected, {-350, -330, 44});
  Received moved = NextOverlay(ed);
  EXPECT_EQ(moved.boxes, (std::vector<Box>{Box{{-351, -331, 43}, {-349, -329, 45}, 10, 255, 255, 255}}));

  ed.Send({"slot4"});
  ed.Frame();
  ed.Send({"slot1"});   // removed: the selection is gone
  Received after = NextOverlay(ed);
  EXPECT_TRUE(after.boxes.empty());
  EXPECT_EQ(after.zones, zones);
}

TEST(FrameOverlay, MapChangeDropsAKeptSelection) {
  Editor ed = menu::StartEditor();
  sim::Server& s = ed.s();
  s.SetView(ed.admin(), {-390, -390, 36}, {0, 0, 0});
  ed.Settle();
  ed.Send({"slot4"});
  ed.Frame();
  ed.Send({"slot2"});   // cancelled: the selection stays until the map changes
  ed.Frame();
  // Shows that a selection is really held before the change; without it an empty box list
  // afterwards would prove nothing.
  ASSERT_EQ(NextOverlay(ed).boxes.size(), 1u) << "the kept selection is outlined";
  s.LoadMap("tessary_box");
  s.SetView(ed.admin(), {400, 390, 36}, {0, 0, 0});
  // The old map's clock had passed 2.25 and its next overlay was due over a second later still,
  // yet an overlay is expected at 1.25 here. The due time therefore has to start over with the
  // map, or the outlines would stay away until the new clock caught up.
  Received first = ed.Frame(0.25f);
  EXPECT_TRUE(first.boxes.empty()) << "the old map's entity is not outlined";
  EXPECT_EQ(first.zones, menu::ZoneBoxes(s, ed.admin()));
  // Takes the menu that the overlay marked, so that the next one read is the answer to the key.
  ed.Frame();
  // A new choice starts afresh: the spawn point beside the administrator now.
  ed.Send({"slot4"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::ConfirmRemove("info_player_deathmatch", "400, 400, 36")});
}

TEST(FrameMenu, RemovalConfirmationIsFormattedAnewEachTime) {
  Editor ed = menu::StartEditor();
  sim::Server& s = ed.s();
  s.SetView(ed.admin(), {-390, -390, 36}, {0, 0, 0});
  ed.Settle();
  ed.Send({"slot4"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::ConfirmRemove("info_player_start", "-400, -400, 36")});
  int selected = s.FindByClass("info_player_start").front();
  ASSERT_EQ(s.Ent(selected).Origin(), (sim::Vec3{-400, -400, 36}));
  // Coordinates are rounded to the nearest whole number, not cut off: -410.75 reads -411 and,
  // below, -7.6 reads -8, where cutting off would give -410 and -7.
  s.SetOrigin(selected, {-380.25f, -410.75f, 30.4f});
  EXPECT_EQ(ed.CurrentMenu(), menu::ConfirmRemove("info_player_start", "-380, -411, 30"));
  s.SetOrigin(selected, {12.0f, 0.0f, -7.6f});
  EXPECT_EQ(ed.CurrentMenu(), menu::ConfirmRemove("info_player_start", "12, 0, -8"));
}

// Either sign of being hidden is enough alone, so each is tried without the other. Hidden frames
// send nothing but also use nothing up: the pending menu and the overlay's due time both wait.
TEST(FrameGuard, HiddenAdministratorGetsNothingThenEverythingPending) {
  struct Hide { const char* what; int flags; int effects; };
  for (Hide h : {Hide{"spectator", hlabi::FL_SPECTATOR, 0}, Hide{"not drawn", 0, hlabi::EF_NODRAW}}) {
    SCOPED_TRACE(h.what);
    {
      SCOPED_TRACE("the overlay falls due while hidden");
      Editor ed = menu::StartEditor();
      sim::Server& s = ed.s();
      ed.Settle();   // overlay at 1.25, due again at 2.25
      // No frame runs between this key and the hiding, so the menu is still unsent when the
      // administrator disappears.
      ed.Send({"slot1"});
      int flags = s.Ent(ed.admin()).Flags();
      s.SetFlags(ed.admin(), flags | h.flags);
      s.SetEffects(ed.admin(), h.effects);
      size_t messages = s.Messages().All().size();
      // Together 2.5 seconds, well past the due time of 2.25; the missed overlays are not saved
      // up, and a single one comes on return.
      for (float dt : {0.5f, 1.0f, 1.0f}) EXPECT_TRUE(ed.Frame(dt).Nothing());
      EXPECT_EQ(s.Messages().All().size(), messages) << "nothing at all, to anyone";
      s.SetFlags(ed.admin(), flags);
      s.SetEffects(ed.admin(), 0);
      Received back = ed.Frame();
      EXPECT_EQ(back.menus, std::vector<std::string>{menu::kAddSpawn});
      EXPECT_EQ(back.zones, menu::ZoneBoxes(s, ed.admin()));
      EXPECT_EQ(back.hud, std::vector<std::string>{harness::kBanner});
      EXPECT_EQ(back.order, "m" + std::string(back.zones.size(), 'z') + "h");
    }
    {
      SCOPED_TRACE("the overlay not yet due when shown again");
      Editor ed = menu::StartEditor();
      sim::Server& s = ed.s();
      ed.Settle();
      ed.Send({"slot3"});
      int flags = s.Ent(ed.admin()).Flags();
      s.SetFlags(ed.admin(), flags | h.flags);
      s.SetEffects(ed.admin(), h.effects);
      EXPECT_TRUE(ed.Frame(0.25f).Nothing());
      EXPECT_TRUE(ed.Frame(0.25f).Nothing());
      s.SetFlags(ed.admin(), flags);
      s.SetEffects(ed.admin(), 0);
      Received back = ed.Frame();   // about 1.75
      EXPECT_EQ(back.menus, std::vector<std::string>{menu::kAddItem});
      EXPECT_FALSE(IsOverlay(back)) << "the due time was kept";
      // The short frame before this one is what carries the time strictly past 2.25; 1.25 + 0.5 +
      // 0.5 alone would only equal it.
      Received due = ed.Frame(0.5f);   // past 2.25
      EXPECT_TRUE(IsOverlay(due));
    }
  }
}

}  // namespace

namespace {

// What the client holds of the editor's outlines, at every moment and on
// every map, stays within 3000 of its 4096 particles and 120 of its 128
// beams, nothing is dropped, and the selection's box is in every overlay.
TEST(FrameOverlay, TheClientHoldsTheOverlayAtEveryMoment) {
  std::vector<std::string> maps = {harness::BundledMap("tessary_box.bsp")};
  for (const std::string& m : harness::SharedMapFiles()) maps.push_back(m);
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    harness::Session session = harness::StartSession(path);
    sim::Server& s = session.s();
    const int admin = session.admin;
    std::vector<int> spots = s.FindByClass("info_player_start");
    if (spots.empty()) spots = s.FindByClass("info_player_deathmatch");
    if (spots.empty()) continue;
    // Standing on a spawn point gives the removal key something to select on any map, whatever its
    // layout.
    s.SetView(admin, s.Ent(spots[0]).Origin(), {0, 0, 0});
    s.RunFrame(0.1f);
    s.ClientCommand(admin, {"slot4"});   // a selection, outlined in white
    // Drops what was sent before the selection existed, so the counts below cover only overlays
    // that should contain it.
    s.Messages().Clear();
    // Six seconds of play. An overlay comes at most every eleven frames of 0.1 s, so sixty frames
    // hold at least five, the number asked of the white boxes below.
    for (int i = 0; i < 60; i++) s.RunFrame(0.1f);
    const sim::ClientPool& pool = s.Messages().Pool(admin);
    EXPECT_LE(pool.peakParticles, 3000);
    EXPECT_LE(pool.peakBeams, 120);
    EXPECT_EQ(pool.droppedParticles, 0);
    EXPECT_EQ(pool.droppedBeams, 0);
    // Samples at half the frame length over the last five seconds, as a check on the pool's own
    // peak figure.
    for (float t = s.Time() - 5.0f; t < s.Time(); t += 0.05f) EXPECT_LE(pool.ParticlesAt(t), 3000);
    size_t white = 0;
    for (const sim::NetMessage& m : s.Messages().TempEntities(hlabi::TE_BOX, admin))
      white += m.Int(8) == 255 && m.Int(9) == 255 && m.Int(10) == 255;
    EXPECT_GE(white, 5u) << "the selection in every overlay";
    // Spread over frames: no frame's datagram to the client takes more of
    // the overlay than a quarter of what a datagram may carry (4000 bytes).
    std::map<float, int> bytes;
    // Messages of one frame carry the same game time, so the time serves as the frame's key and
    // its sizes add up there.
    for (const sim::NetMessage& m : s.Messages().TempEntities(-1, admin)) bytes[m.time] += m.bytes;
    int most = 0;
    for (const auto& frame : bytes) {
      EXPECT_LE(frame.second, 1300) << "at " << frame.first;
      most = std::max(most, frame.second);
    }
    // With no messages recorded the loop above would pass without checking anything.
    EXPECT_GT(most, 0) << "the overlay's messages are counted";
  }
}

}  // namespace
