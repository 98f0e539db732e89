import type { GallerySummary } from './types';

// The marks that steer only the direction of text (the isolates the page puts around every name
// it shows among them): a name copied from a line of the page carries them, and they are no
// part of what is searched for.
const bidiControls = /\p{Bidi_Control}/gu;

/** `text` lower-cased, its direction marks left out, for comparing what the filter holds. */
function comparable(text: string): string {
  // toLowerCase without a locale argument is Unicode's default mapping, the same everywhere.
  return text.replace(bidiControls, '').toLowerCase();
}

/** The filter text as it is compared: direction marks and outer white space removed, lower-cased. */
export function normalizeFilterText(text: string): string {
  return comparable(text).trim();
}

/**
 * The galleries whose name or client reference holds `normalizedText` at any position, and,
 * with `lockedOnly`, whose client marked the selection as done; in list order. Direction marks
 * of a name or reference count for nothing, as in the filter text.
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
      (comparable(gallery.name).includes(normalizedText) ||
        comparable(gallery.clientReference ?? '').includes(normalizedText)),
  );
}
