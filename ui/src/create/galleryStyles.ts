/** The gallery styles the service offers, in the order of the style select. */
export const galleryStyles = [
  'aurore',
  'ivoire',
  'lin-naturel',
  'ardoise',
  'poudre',
  'contraste',
  'sauge',
  'corail',
  'bleu-nuit',
  'ocre',
  'graphite-acidule',
] as const;

export type GalleryStyle = (typeof galleryStyles)[number];

/** The web site's preview of a style, in the UI's base language ("en", "fr", "es" or "pt"). */
export function stylePreviewAddress(
  previewUrl: string,
  style: string,
  baseLanguage: string,
): string {
  return `${previewUrl}?style=${encodeURIComponent(style)}&lang=${baseLanguage}`;
}
