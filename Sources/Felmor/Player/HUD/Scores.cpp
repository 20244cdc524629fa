// The elements that count and compare: the kill counter, the sorted player list, the latency, the
// score boxes, the high score and the unread messages.

#include <Felmor/Player/HUD/HUDState.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/World/Common/Properties.h>

#include <cmath>
#include <cstdlib>
#include <strings.h>

// Compares players and draws the results: kills, the player list, latency, score boxes, high score
// and messages. SetAllPlayersStats packs the present players into this array and sorts them, and
// only the entries below the count it returns are current. DrawPlayerList walks them and leaves
// the combined score and two text colours in file variables, which DrawScores then uses for its
// boxes. DrawLatency has to run between the two steps, because it also makes the numbers font
// current for the boxes. Sizes come from _hl, so the layout must be computed before any of this.
CPlayer *_apenPlayers[16] = {};

// The array holds pointers, so qsort passes pointers to pointers. Only the first eight characters
// count, ignoring case, and names equal that far may come out in either order.
static int qsort_CompareNames(const void *pv0, const void *pv1)
{
  CPlayer &pl0 = **(CPlayer **)pv0;
  CPlayer &pl1 = **(CPlayer **)pv1;
  return strncasecmp(pl0.GetPlayerName().str_String, pl1.GetPlayerName().str_String, 8);
}

// Puts the larger value first. Comparing instead of subtracting avoids overflow for values far
// apart.
static int CompareDescending(INDEX i0, INDEX i1)
{
  return i0 > i1 ? -1 : i0 < i1 ? 1 : 0;
}

static int qsort_CompareHealth(const void *pv0, const void *pv1)
{
  // Rounded up, as in the list, so 99.2 and 100 rank as equal and also read the same.
  return CompareDescending((INDEX)ceilf((*(CPlayer **)pv0)->en_fHealth), (INDEX)ceilf((*(CPlayer **)pv1)->en_fHealth));
}

static int qsort_CompareScores(const void *pv0, const void *pv1)
{
  return CompareDescending((*(CPlayer **)pv0)->m_stGame.ps_iScore, (*(CPlayer **)pv1)->m_stGame.ps_iScore);
}

static int qsort_CompareManas(const void *pv0, const void *pv1)
{
  return CompareDescending((*(CPlayer **)pv0)->m_iMana, (*(CPlayer **)pv1)->m_iMana);
}

static int qsort_CompareFrags(const void *pv0, const void *pv1)
{
  const PlayerStats &ps0 = (*(CPlayer **)pv0)->m_stGame;
  const PlayerStats &ps1 = (*(CPlayer **)pv1)->m_stGame;
  const int iFrags = CompareDescending(ps0.ps_iKills, ps1.ps_iKills);
  // Equal kills are settled by deaths, the minus sign putting fewer first: 10 kills with 3 deaths
  // come before 10 with 5.
  return iFrags != 0 ? iFrags : -CompareDescending(ps0.ps_iDeaths, ps1.ps_iDeaths);
}

static int qsort_CompareDeaths(const void *pv0, const void *pv1)
{
  return CompareDescending((*(CPlayer **)pv0)->m_stGame.ps_iDeaths, (*(CPlayer **)pv1)->m_stGame.ps_iDeaths);
}

INDEX SetAllPlayersStats(INDEX iSortKey)
{
  INDEX ctPlayers = 0;
  for (INDEX iPlayer = 0; iPlayer < CEntity::GetMaxPlayers(); iPlayer++) {
    CEntity *pen = CEntity::GetPlayerEntity(iPlayer);
    // Empty slots are skipped, so players in slots 0 and 3 become entries 0 and 1.
    if (pen != NULL) {
      _apenPlayers[ctPlayers++] = (CPlayer *)pen;
    }
  }
  int (*pfnCompare)(const void *, const void *) = NULL;
  switch (iSortKey) {
    case 1: pfnCompare = qsort_CompareNames; break;
    case 2: pfnCompare = qsort_CompareHealth; break;
    case 3: pfnCompare = qsort_CompareScores; break;
    case 4: pfnCompare = qsort_CompareManas; break;
    case 5: pfnCompare = qsort_CompareFrags; break;
    case 6: pfnCompare = qsort_CompareDeaths; break;
    default: break;
  }
  if (pfnCompare != NULL) {
    qsort(_apenPlayers, ctPlayers, sizeof(_apenPlayers[0]), pfnCompare);
  }
  return ctPlayers;
}

namespace hud {

// Colours the list leaves for the score boxes.
static COLOR _colScore = 0xFFFFFF00;
// The colour of the second score row, grey when some player has more mana than the one shown.
static COLOR _colSecondRow = 0xFFFFFF00;
static INDEX _iCombinedScore = 0;

static FLOAT TextScale(void)
{
  // Text grows half as fast as the screen: 1.0 at a width of 640, 1.5 at 1280.
  return (_fResolutionScaling + 1.0f) * 0.5f;
}

// The display font in proportional characters, current, at that scale.
static CFontData &UseDisplayFont(FLOAT fScale)
{
  // The flag lives in the font object that DrawLatency also uses with fixed width, so it is set on
  // each use.
  _pfdDisplayFont->fd_bFixedWidth = FALSE;
  _pDP->SetFont(_pfdDisplayFont);
  _pDP->dp_fTextScale = fScale;
  return *_pfdDisplayFont;
}

static CTString Number(INDEX i)
{
  return CTString(0, "%d", i);
}

void DrawKillCounter(void)
{
  if (GetGameKind() != GK_SINGLE || !hud_bShowKills) {
    return;
  }
  const FLOAT fTS = TextScale();
  CFontData &fd = UseDisplayFont(fTS);
  // The width of one text column. Everything on the line is placed in multiples of it from the
  // right edge.
  const INDEX c = (INDEX)((fd.fd_pixCharWidth - 2) * fTS);
  // This is the half box size from the shared layout, so the counter needs the layout of the
  // current frame.
  const INDEX y = (INDEX)_hl.h;
  const INDEX W = _pixDPWidth;
  const COLOR col = _colHUD | _ulAlphaHUD;
  const INDEX ctTotal = _penPlayer->m_stLevelTotal.ps_iKills;
  // From the right: the total centred at 3 columns, the slash at 5, the kills at 7, and the label
  // ending at 9. The total is capped at 9999 to fit its place.
  _pDP->PutTextC(Number(ctTotal < 9999 ? ctTotal : 9999), W - 3 * c, y, col);
  _pDP->PutText("/", W - 5 * c, y, col);
  _pDP->PutTextC(Number(_penPlayer->m_stLevel.ps_iKills), W - 7 * c, y, col);
  _pDP->PutTextR(TRANS("Enemies:"), W - 9 * c, y, col);
}

// The sort key the list uses this frame, from the setting (clamped and written back) and the game.
static INDEX SortKey(GameKind gk)
{
  // Written back, so an entry of 9 turns into 6 in the setting itself.
  hud_iSortPlayers = hud_iSortPlayers < -1 ? -1 : hud_iSortPlayers > 6 ? 6 : hud_iSortPlayers;
  INDEX iKey = hud_iSortPlayers;
  if (iKey == -1) {
    // With -1 the game chooses: score in a score match, frags in a frag match, otherwise health.
    iKey = gk == GK_SCOREMATCH ? 3 : gk == GK_FRAGMATCH ? 5 : 2;
  }
  // Cooperative games sort by score at most, so a setting of 5 acts as 3. Other games never sort
  // by health: 2 acts as 1, by name.
  if (gk == GK_COOPERATIVE) {
    iKey = iKey > 3 ? 3 : iKey;
  } else if (iKey == 2) {
    iKey = 1;
  }
  return iKey;
}

static void DrawPlayerList(GameKind gk)
{
  const FLOAT fTS = TextScale();
  CFontData &fd = UseDisplayFont(fTS);
  const INDEX H = fd.fd_pixCharHeight;
  const INDEX ctPlayers = SetAllPlayersStats(SortKey(gk));
  // Set after UseDisplayFont, which would overwrite it. The letters shrink to 0.8, while the
  // columns keep the full width and the rows use 0.9.
  _pDP->dp_fTextScale = fTS * 0.8f;
  const FLOAT fRow = (H - 2) * fTS * 0.9f;
  const INDEX c = (INDEX)((fd.fd_pixCharWidth - 2) * fTS);
  const INDEX W = _pixDPWidth;
  const ULONG a = _ulAlphaHUD;
  const PlayerStats &psMine = _penPlayer->m_stGame;
  BOOL bMoreScore = FALSE, bMoreMana = FALSE;
  _iCombinedScore = 0;

  for (INDEX i = 0; i < ctPlayers; i++) {
    CPlayer &pl = *_apenPlayers[i];
    const INDEX y = (INDEX)(i * fRow + 2.0f * _hl.s2);
    const PlayerStats &ps = pl.m_stGame;
    const INDEX iArmor = (INDEX)ceilf(pl.m_fArmor) > 0 ? (INDEX)ceilf(pl.m_fArmor) : 0;
    // Rounding up keeps a player with 0.3 health from being shown with 0.
    const INDEX iHealth = (INDEX)ceilf(pl.en_fHealth > 0.0f ? pl.en_fHealth : 0.0f);
    // Any health above 500 is shown as 999.
    const INDEX iHealthShown = iHealth > 500 ? 999 : iHealth;
    const FLOAT tmPing = PropertyValue<FLOAT>(&pl, CEntityProperty::EPT_FLOAT, 0x401, 0.0f);
    // Seconds to milliseconds, rounded up: 0.0452 becomes 46.
    const INDEX iPing = (INDEX)ceilf(tmPing * 1000.0f);
    // _penPlayer is never a bare predictor here, since DrawHUD has already exchanged it for the
    // player it predicts.
    const BOOL bMine = &pl == _penPlayer;
    // The shown player's own values take the HUD colour. Others are white when ahead of that
    // player and grey when level or behind.
    auto colAgainst = [&](INDEX iTheirs, INDEX iMine) -> COLOR {
      return bMine ? _colHUD : iTheirs > iMine ? 0xFFFFFF00 : 0xBFBFBF00;
    };
    const COLOR colScore = colAgainst(ps.ps_iScore, psMine.ps_iScore);
    const COLOR colMana = colAgainst(pl.m_iMana, _penPlayer->m_iMana);
    const COLOR colFrags = colAgainst(ps.ps_iKills, psMine.ps_iKills);
    const COLOR colDeaths = colAgainst(ps.ps_iDeaths, psMine.ps_iDeaths);
    const COLOR colHealth = iHealth > 25 ? _colHUD : 0xFF3F3F00;
    const COLOR colArmor = iArmor > 25 ? _colHUD : 0xBFBFBF00;
    // The shown player is compared with itself too, which is never greater, so only another player
    // can set these flags.
    bMoreScore |= ps.ps_iScore > psMine.ps_iScore;
    bMoreMana |= pl.m_iMana > _penPlayer->m_iMana;
    _iCombinedScore += ps.ps_iScore;
    // This test stands after the sums and flags, because the score boxes need them even when the
    // list is hidden.
    if (hud_iShowPlayers != -1 && hud_iShowPlayers != 1) {
      continue;
    }

    // k is the column, counted from the right edge, where the next field goes; each optional field
    // moves it further left.
    INDEX k = 1;
    COLOR colName = colScore;
    if (gk == GK_COOPERATIVE) {
      if (hud_bShowKills) {
        const INDEX ctTotal = pl.m_stLevelTotal.ps_iKills;
        _pDP->PutTextC(Number(ctTotal < 9999 ? ctTotal : 9999), W - 3 * c, y, 0xFF00FF00 | a);
        _pDP->PutText("/", W - 5 * c, y, 0xFF00FF00 | a);
        _pDP->PutTextC(Number(pl.m_stLevel.ps_iKills), W - 7 * c, y, 0xFF00FF00 | a);
        k = 9;
      }
      if (hud_bShowPing) {
        _pDP->PutTextR("ms", W - k * c, y, 0xFFFF0000 | a);
        // k is 1 or 9 here, so k | 2 is k + 2 and k | 6 below is k + 6. With kills and ping both
        // shown, armour is at 15, the slash at 17, health at 19 and the name ends at 21.
        _pDP->PutTextR(Number(iPing), W - (k | 2) * c, y, 0xFFFF0000 | a);
        k |= 6;
      }
      _pDP->PutTextC(Number(iArmor), W - k * c, y, colArmor | a);
      _pDP->PutText("/", W - (k + 2) * c, y, _colHUD | a);
      _pDP->PutTextC(Number(iHealthShown), W - (k + 4) * c, y, colHealth | a);
    } else {
      if (hud_bShowPing) {
        _pDP->PutTextR("ms", W - c, y, 0xFFFF0000 | a);
        _pDP->PutTextR(Number(iPing), W - 3 * c, y, 0xFFFF0000 | a);
        k = 7;
      }
      const BOOL bFrags = gk == GK_FRAGMATCH;
      // A frag match shows kills / deaths and a score match shows score / mana, read from left to
      // right.
      _pDP->PutTextC(Number(bFrags ? ps.ps_iDeaths : pl.m_iMana), W - k * c, y, (bFrags ? colDeaths : colMana) | a);
      _pDP->PutText("/", W - (k + 2) * c, y, _colHUD | a);
      _pDP->PutTextC(Number(bFrags ? ps.ps_iKills : ps.ps_iScore), W - (k + 4) * c, y,
                     (bFrags ? colFrags : colScore) | a);
    }
    _pDP->PutTextR(pl.GetPlayerName(), W - (k + 6) * c, y, colName | a);
  }
  // The score is white while the shown player leads or ties and grey once somebody has more.
  _colScore = bMoreScore ? 0xBFBFBF00 : 0xFFFFFF00;
  _colSecondRow = bMoreMana ? 0xBFBFBF00 : 0xFFFFFF00;
}

static void DrawLatency(void)
{
  const FLOAT fTS = TextScale();
  if (hud_bShowLatency) {
    const CTString strLatency(0, "%4.0fms", _penPlayer->m_tmLatencyAvg * 1000.0f);
    // Fixed width keeps the figure from shifting sideways as its digits change.
    _pfdDisplayFont->fd_bFixedWidth = TRUE;
    _pDP->SetFont(_pfdDisplayFont);
    _pDP->dp_fTextScale = fTS;
    _pDP->dp_pixLetterGap = (INDEX)(fTS * -2.0f);
    const INDEX H = _pfdDisplayFont->fd_pixCharHeight;
    _pDP->PutTextR(strLatency, _pixDPWidth, _pixDPHeight - (INDEX)(H * fTS + fTS + 1.0f), 0xFFFFFFFF);
  }
  // From here on it runs whether or not the latency was shown: the display font goes back to
  // proportional, and the numbers font becomes the one HUD_DrawText writes the score boxes with.
  _pfdDisplayFont->fd_bFixedWidth = FALSE;
  _pDP->SetFont(&_fdNumbersFont);
  _pDP->dp_pixLetterGap = 1;
}

// An icon box at fX and a value box of ctDigits digits beside it, with the value's text.
static void ScoreRow(FLOAT fX, FLOAT fY, INDEX ctDigits, const CTString &strValue, COLOR colBoxes, COLOR colText)
{
  // The value box begins at fX + a2 - h2 whatever its number of digits, and grows to the right
  // from there.
  const FLOAT fValueX = fX + ctDigits * _hl.d2 / 2.0f + _hl.a2 - _hl.h2;
  HUD_DrawBorder(fX, fY, _hl.s2, _hl.s2, colBoxes);
  HUD_DrawBorder(fValueX, fY, ctDigits * _hl.d2, _hl.s2, colBoxes);
  HUD_DrawText(fValueX, fY, strValue, colText, 0.0f);
}

static void DrawMessages(GameKind gk)
{
  const INDEX ctUnread = _penPlayer->m_ctUnreadMessages;
  FLOAT fX = 634.0f - _hl.h2 - _hl.a2 - 4.0f * _hl.d2;
  FLOAT fY = _hl.Y0 - (_hl.e2 + _hl.h2) * _fArmorHeightAdjuster - 21.0f;
  COLOR col = _colHUD;
  const FLOAT t = _pTimer->GetLerpedCurrentTick() - _penPlayer->m_tmMessageAnnounced;
  if (gk == GK_SINGLE && t > 0.0f && t < 3.0f) {
    // the box jumps towards the screen's centre and back
    const FLOAT f = t < 0.5f ? 2.0f * t : t > 2.5f ? 2.0f * (3.0f - t) : 1.0f;
    col = LerpColor(_colHUD, 0xFFFFFFFF, f);
    // At full shift the box is five advances higher and fifteen further left.
    fY -= 5.0f * _hl.a2 * f;
    fX -= 15.0f * _hl.a2 * f;
  }
  ScoreRow(fX, fY, 4, Number(ctUnread), col, col);
  // The value 0 lies under any positive blink limit, so the icon blinks for as long as messages
  // are unread.
  HUD_DrawIcon(fX, fY, _toMessage, 0xFFFFFF00, 0.0f, TRUE);
}

void DrawScores(void)
{
  const GameKind gk = GetGameKind();
  // Starting values for the frame; DrawPlayerList replaces the colours and builds the sum when the
  // game is not single player.
  _colScore = _colSecondRow = 0xFFFFFF00;
  _iCombinedScore = 0;
  if (gk != GK_SINGLE) {
    DrawPlayerList(gk);
  } else {
    _colScore = _colHUD;
  }
  DrawLatency();

  const PlayerStats &ps = _penPlayer->m_stGame;
  // Four digits are enough for a frag count; the other layouts use eight.
  const INDEX ctDigits = gk == GK_FRAGMATCH && !hud_bShowMatchInfo ? 4 : 8;
  const FLOAT fX = 6.0f + _hl.h2;
  if (hud_bShowScore) {
    // In a cooperative game the box shows the sum of all players' scores, gathered by
    // DrawPlayerList just before.
    const INDEX iValue = gk == GK_FRAGMATCH ? ps.ps_iKills : gk == GK_COOPERATIVE ? _iCombinedScore : ps.ps_iScore;
    ScoreRow(fX, 6.0f + _hl.h2, ctDigits, Number(iValue), _colBorder, _colScore);
    HUD_DrawIconPlain(fX, 6.0f + _hl.h2, _toFrags, 0xFFFFFF00);
  }
  if (gk == GK_SCOREMATCH || gk == GK_FRAGMATCH) {
    const INDEX iValue = gk == GK_FRAGMATCH ? ps.ps_iDeaths : _penPlayer->m_iMana;
    ScoreRow(fX, 6.0f + _hl.e2 + _hl.h2 * _fFragScorerHeightAdjuster, ctDigits, Number(iValue), _colBorder,
             _colSecondRow);
  }
  if ((gk == GK_SINGLE || gk == GK_COOPERATIVE) && hud_bShowScore) {
    // the player's own high score, as the game (or the demo that recorded it) holds it: what this
    // machine keeps reaches it only in a game of its own
    const INDEX iHigh = _penPlayer->m_iHighScore;
    // Half of the eight digits is taken off here and added again in ScoreRow, so the value box's
    // centre does not depend on the digit width.
    const FLOAT fHX = 320.0f - _hl.s2 - 4.0f * _hl.d2;
    // Red once the current score is above the high score, and the box then shows the current
    // score. A tie keeps the table's high colour, as the last SetColors call left it.
    const COLOR colText = ps.ps_iScore > iHigh ? 0xFF000000 : _cttHUD.ctt_colHigh;
    ScoreRow(fHX, 6.0f + _hl.h2, 8, Number(iHigh > ps.ps_iScore ? iHigh : ps.ps_iScore), _colBorder, colText);
    HUD_DrawIconPlain(fHX, 6.0f + _hl.h2, _toHiScore, 0xFFFFFF00);
    // Messages depend on the score being shown as well, since this test is inside that block.
    if (hud_bShowMessages && _penPlayer->m_ctUnreadMessages > 0) {
      DrawMessages(gk);
    }
  }
}

}  // namespace hud
