import { useMemo } from 'react';
import { useStore } from '../state/store';
import { filterGalleries, normalizeFilterText } from './galleryFilter';
import type { GalleryListStore } from './galleryListStore';
import { shownRowKeys } from './virtualRows';

/**
 * The gallery list as the view draws it, for the key the page holds (`apiKey`). The page's
 * start loads it when a key is stored, and each settled key loads it again.
 */
export function useGalleryList(store: GalleryListStore, apiKey: string) {
  const state = useStore(store);

  const { galleryList, lockedOnly } = state;
  const normalizedFilter = normalizeFilterText(state.filterText);
  const filtered = useMemo(
    () => (galleryList ? filterGalleries(galleryList, normalizedFilter, lockedOnly) : []),
    [galleryList, normalizedFilter, lockedOnly],
  );
  const filteredRowKeys = useMemo(
    () => shownRowKeys(galleryList ?? [], filtered),
    [galleryList, filtered],
  );

  return {
    ...state,
    loadGalleries: store.loadGalleries,
    loading: (state.loadsInFlight.get(apiKey) ?? 0) > 0,
    setFilterText: store.setFilterText,
    setLockedOnly: store.setLockedOnly,
    /** Changes whenever the list must scroll back to its top. */
    scrollResetKey: `${lockedOnly}\u0000${normalizedFilter}`,
    filtered,
    /** Each filtered row's key (see rowKey), by which the open mark and "Deleting…" follow it. */
    filteredRowKeys,
    askDelete: store.askDelete,
    cancelDelete: store.cancelDelete,
    confirmDelete: store.confirmDelete,
  };
}

export type GalleryList = ReturnType<typeof useGalleryList>;
