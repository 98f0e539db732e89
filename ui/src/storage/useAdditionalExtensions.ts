import { useStore } from '../state/store';
import type { AdditionalExtensionsStore } from './storedValueStores';

export function useAdditionalExtensions(store: AdditionalExtensionsStore) {
  return { text: useStore(store), change: store.change };
}
