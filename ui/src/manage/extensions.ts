/**
 * The additional-extensions text as the export commands take it: pieces between commas,
 * trimmed, without their leading dots, lower-cased; empty pieces and repeats dropped, the first
 * occurrence keeping its place.
 */
export function normalizeExtensions(text: string): string[] {
  const extensions: string[] = [];
  for (const piece of text.split(',')) {
    const extension = piece.trim().replace(/^\.+/, '').toLowerCase();
    if (extension !== '' && !extensions.includes(extension)) extensions.push(extension);
  }
  return extensions;
}
