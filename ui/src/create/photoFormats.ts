/** The formats the Photos card offers; the table's order decides the extension list's order. */
export const photoFormats = [
  { label: 'JPEG', extensions: ['jpg', 'jpeg'] },
  { label: 'PNG', extensions: ['png'] },
  { label: 'WEBP', extensions: ['webp'] },
  { label: 'TIFF', extensions: ['tiff', 'tif'] },
] as const;

export type PhotoFormatLabel = (typeof photoFormats)[number]['label'];

/**
 * The extensions sent to the listing and the publish: the ticked rows in the table's order,
 * whatever order they were ticked in. Labels that name no row are ignored.
 */
export function enabledExtensions(enabledFormats: readonly string[]): string[] {
  return photoFormats
    .filter((format) => enabledFormats.includes(format.label))
    .flatMap((format) => format.extensions);
}

/** What decides whether the extension list changed: ticking formats back in another order does not. */
export function listingKey(enabledFormats: readonly string[]): string {
  return enabledExtensions(enabledFormats).join(',');
}

/** A click on a format box: an unticked label goes to the end of the list. */
export function toggleFormat(enabledFormats: readonly string[], label: string): string[] {
  return enabledFormats.includes(label)
    ? enabledFormats.filter((present) => present !== label)
    : [...enabledFormats, label];
}
