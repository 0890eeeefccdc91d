// The options-panel settings as one word (the module's packing: bit 0
// Machine Speed fast, 1 Track Info on, 2 Language japanese, 3 Movement
// static, 4 Visual FX on, 5 Zoom reverse, bits 8 .. 17 the zoom speed in
// thousandths), kept in localStorage and taken from the address with the
// names of render's options; and the page's own settings.

const panelKey = 'glimmerdot.panel';
const pageKey = 'glimmerdot.page';

const bits = {
  fast: 1 << 0,
  trackInfo: 1 << 1,
  japanese: 1 << 2,
  still: 1 << 3,
  visualFx: 1 << 4,
  reverse: 1 << 5,
};
const speedShift = 8;
const speedMask = 0x3ff;

// The hosts' defaults: the plug-in's load values with Track Info on.
export const defaultPanel = bits.trackInfo | bits.visualFx | (300 << speedShift);

interface Choice {
  name: string;
  bit: number;
  on: string;
  off: string;
}
const choices: Choice[] = [
  { name: 'machine-speed', bit: bits.fast, on: 'fast', off: 'slow' },
  { name: 'track-info', bit: bits.trackInfo, on: 'on', off: 'off' },
  { name: 'language', bit: bits.japanese, on: 'japanese', off: 'english' },
  { name: 'movement', bit: bits.still, on: 'static', off: 'moving' },
  { name: 'visual-fx', bit: bits.visualFx, on: 'on', off: 'off' },
  { name: 'zoom', bit: bits.reverse, on: 'reverse', off: 'forward' },
];

export function zoomSpeedOf(panel: number): number {
  return Math.min(((panel >>> speedShift) & speedMask) / 1000, 1);
}

// The address's settings over `panel`; problems are returned, one line each.
export function panelFromAddress(panel: number, query: URLSearchParams, problems: string[]): number {
  let result = panel;
  for (const c of choices) {
    const value = query.get(c.name);
    if (value === null) continue;
    if (value === c.on) result |= c.bit;
    else if (value === c.off) result &= ~c.bit;
    else problems.push(`${c.name}=${value}: must be ${c.off} or ${c.on}`);
  }
  const speed = query.get('zoom-speed');
  if (speed !== null) {
    const v = Number(speed);
    if (speed.trim() === '' || !Number.isFinite(v) || v < 0 || v > 1) {
      problems.push(`zoom-speed=${speed}: must be a number from 0 to 1`);
    } else {
      result = (result & ~(speedMask << speedShift)) | (Math.round(v * 1000) << speedShift);
    }
  }
  return result >>> 0;
}

export function storedPanel(): number {
  const text = safeGet(panelKey);
  const value = text === null ? NaN : Number(text);
  return Number.isInteger(value) && value >= 0 && value <= 0xffffffff ? value : defaultPanel;
}

export function storePanel(panel: number): void {
  safeSet(panelKey, String(panel >>> 0));
}

// The page's own settings: the cap on the drawable size, and the extra
// output latency (Bluetooth) the picture waits for, as glimmerdot play's
// --latency-offset.
export interface PageSettings {
  maxWidth: number;
  maxHeight: number;
  latencyOffsetMs: number;
}
export const defaultPage: PageSettings = { maxWidth: 1920, maxHeight: 1080, latencyOffsetMs: 0 };
export const largestSize = { width: 3840, height: 2160 };

export function storedPage(): PageSettings {
  try {
    const parsed = JSON.parse(safeGet(pageKey) ?? '{}') as Partial<PageSettings>;
    return checkedPage({ ...defaultPage, ...parsed });
  } catch {
    return { ...defaultPage };
  }
}

export function checkedPage(p: PageSettings): PageSettings {
  const clamp = (v: unknown, lo: number, hi: number, fallback: number) =>
    typeof v === 'number' && Number.isFinite(v) ? Math.min(Math.max(Math.round(v), lo), hi) : fallback;
  return {
    maxWidth: clamp(p.maxWidth, 64, largestSize.width, defaultPage.maxWidth),
    maxHeight: clamp(p.maxHeight, 64, largestSize.height, defaultPage.maxHeight),
    latencyOffsetMs: clamp(p.latencyOffsetMs, 0, 2000, 0),
  };
}

export function storePage(p: PageSettings): void {
  safeSet(pageKey, JSON.stringify(checkedPage(p)));
}

// localStorage can be missing or refuse (private windows, quotas).
function safeGet(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}
function safeSet(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Not kept: the page still works with the settings of this visit.
  }
}
