export type KeyNoticeKind = 'missing' | 'refused';

/** The one notice above the tabs that the key calls for, if any. */
export function keyNoticeFor(apiKey: string, keyRefused: boolean): KeyNoticeKind | null {
  if (apiKey.trim() === '') return 'missing';
  return keyRefused ? 'refused' : null;
}
