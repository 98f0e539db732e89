import { useEffect } from 'react';
import { useStore } from '../state/store';
import type { ApiKeyStore } from './apiKeyStore';
import { keyNoticeFor, type KeyNoticeKind } from './keyNotice';

/** The notice above the tabs, if any; the key held at start is probed once the view is drawn. */
export function useKeyNotice(apiKey: ApiKeyStore): KeyNoticeKind | null {
  const { key, refused } = useStore(apiKey);
  useEffect(() => apiKey.start(), [apiKey]);
  return keyNoticeFor(key, refused);
}
