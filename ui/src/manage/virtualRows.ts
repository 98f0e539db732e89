import type { ActiveGallery, GallerySummary } from './types';

export const rowHeightPx = 56;
export const rowWithReferenceHeightPx = 72;
export const viewportPx = 360;
export const overscanPx = 200;

/** Whether a row shows the client-reference line: any non-empty text, a lone space included. */
export function hasClientReference(gallery: Pick<GallerySummary, 'clientReference'>): boolean {
  return typeof gallery.clientReference === 'string' && gallery.clientReference !== '';
}

export function rowHeight(gallery: Pick<GallerySummary, 'clientReference'>): number {
  return hasClientReference(gallery) ? rowWithReferenceHeightPx : rowHeightPx;
}

/**
 * n + 1 offsets for n rows: where each row starts, then the height of them all. A row is its own
 * height, or as high as its drawn lines need where that is more (`drawnHeights`, by the row's key
 * in `rowKeys`, of the rows measured so far).
 */
export function rowOffsetsOf(
  galleries: readonly Pick<GallerySummary, 'clientReference'>[],
  rowKeys: readonly string[] = [],
  drawnHeights: ReadonlyMap<string, number> = new Map(),
): Float64Array {
  const offsets = new Float64Array(galleries.length + 1);
  let top = 0;
  galleries.forEach((gallery, i) => {
    const drawn = drawnHeights.size === 0 ? 0 : (drawnHeights.get(rowKeys[i]!) ?? 0);
    top += Math.max(rowHeight(gallery), drawn);
    offsets[i + 1] = top;
  });
  return offsets;
}

/**
 * The last row whose top is at or above `y`, found by binary search over the offsets; 0 with no
 * rows, the last row for a `y` below every row.
 */
export function rowIndexAt(rowOffsets: Float64Array, y: number): number {
  let lo = 0;
  let hi = rowOffsets.length - 2;
  while (lo < hi) {
    const mid = Math.floor((lo + hi + 1) / 2);
    if (rowOffsets[mid]! <= y) lo = mid;
    else hi = mid - 1;
  }
  return Math.max(lo, 0);
}

/** The rows to build at scroll offset `scrollTop`: first … end − 1. */
export function renderedRows(
  rowOffsets: Float64Array,
  scrollTop: number,
): { first: number; end: number } {
  const count = rowOffsets.length - 1;
  if (count <= 0) return { first: 0, end: 0 };
  const first = rowIndexAt(rowOffsets, Math.max(0, scrollTop - overscanPx));
  const end = Math.min(count, rowIndexAt(rowOffsets, scrollTop + viewportPx + overscanPx) + 1);
  return { first, end };
}

/**
 * How far the rows move from `before` to `after` at the first row crossing the top of a viewport
 * scrolled to `scrollTop`: what the rows above it grew by, less what they shrank by. Scrolling by
 * as much keeps the row being read where it was on screen.
 */
export function shiftAbove(before: Float64Array, after: Float64Array, scrollTop: number): number {
  const anchor = rowIndexAt(before, scrollTop);
  return after[anchor]! - before[anchor]!;
}

/**
 * What tells a row from the others when the service lists one id twice: the id, prefixed by
 * how many rows before it in the list as the service gave it had the same id. It stays with
 * the row through filtering, and through a reload that lists the same galleries.
 */
export const rowKey = (id: string, occurrence = 0) => `${occurrence}:${id}`;

/** The key of each row of `listed`, the list as the service gave it. */
export function rowKeysOf(listed: readonly Pick<GallerySummary, 'id'>[]): string[] {
  const seen = new Map<string, number>();
  return listed.map(({ id }) => {
    const occurrence = seen.get(id) ?? 0;
    seen.set(id, occurrence + 1);
    return rowKey(id, occurrence);
  });
}

/**
 * The keys, as `listed` gives them, of the rows of `shown`, the rows of `listed` that a filter
 * kept in their order. The filter decides by a row's contents alone, so a row of `listed` that
 * is the next of `shown` is kept whenever it is that very row or one alike in everything.
 */
export function shownRowKeys(
  listed: readonly GallerySummary[],
  shown: readonly GallerySummary[],
): string[] {
  const keys = rowKeysOf(listed);
  if (shown === listed) return keys;
  const kept: string[] = [];
  listed.forEach((gallery, index) => {
    if (gallery === shown[kept.length]) kept.push(keys[index]!);
  });
  return kept;
}

/** The row marked as open: the one it was opened from, else the first row of its id. */
export function activeRowKey(active: ActiveGallery): string | undefined {
  return active.id === undefined ? undefined : (active.row ?? rowKey(active.id));
}
