import type { ApiKeyStore } from '../session/apiKeyStore';
import { useStore } from '../state/store';
import { keyNoticeFor, type KeyNoticeKind } from './keyNotice';

/** The notice above the tabs, if any. */
export function useKeyNotice(apiKey: ApiKeyStore): KeyNoticeKind | null {
  const { key, refused } = useStore(apiKey);
  return keyNoticeFor(key, refused);
}
