export type KeyNoticeKind = 'missing' | 'refused';

/** The one notice above the tabs that the page's key (already trimmed) calls for, if any. */
export function keyNoticeFor(apiKey: string, keyRefused: boolean): KeyNoticeKind | null {
  if (apiKey === '') return 'missing';
  return keyRefused ? 'refused' : null;
}
