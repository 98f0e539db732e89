import type { GallerySummary } from './types';

/** The filter text as it is compared: outer white space removed, lower-cased. */
export function normalizeFilterText(text: string): string {
  // toLowerCase without a locale argument is Unicode's default mapping, the same everywhere.
  return text.trim().toLowerCase();
}

/**
 * The galleries whose name or client reference holds `normalizedText` at any position, and,
 * with `lockedOnly`, whose client marked the selection as done; in list order.
 */
export function filterGalleries(
  galleries: readonly GallerySummary[],
  normalizedText: string,
  lockedOnly: boolean,
): readonly GallerySummary[] {
  if (normalizedText === '' && !lockedOnly) return galleries;
  return galleries.filter(
    (gallery) =>
      (!lockedOnly || gallery.lockedAt !== null) &&
      (gallery.name.toLowerCase().includes(normalizedText) ||
        (gallery.clientReference ?? '').toLowerCase().includes(normalizedText)),
  );
}
