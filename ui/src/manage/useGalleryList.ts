import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { commands } from '../shell/contract';
import { useSettled } from '../tasks/useSettled';
import { filterGalleries, normalizeFilterText } from './galleryFilter';
import type { Failure } from './selectionsCardState';
import type { GallerySummary } from './types';
import { rowOffsetsOf } from './virtualRows';

/** The key as the page holds it, and the key at this very moment for judging late answers. */
export interface KeySource {
  key: string;
  current(): string;
}

export interface GalleryListInputs {
  apiKey: KeySource;
  /** A list was accepted: the active gallery's lists are fetched again. */
  onListAccepted(): void;
  /** A deletion succeeded; judged when its answer arrives. */
  onDeleted(galleryId: string): void;
}

function counted(loads: ReadonlyMap<string, number>, key: string, change: number): ReadonlyMap<string, number> {
  const next = new Map(loads);
  const count = (next.get(key) ?? 0) + change;
  if (count > 0) next.set(key, count);
  else next.delete(key);
  return next;
}

function withId(ids: ReadonlySet<string>, id: string, present: boolean): ReadonlySet<string> {
  const next = new Set(ids);
  if (present) next.add(id);
  else next.delete(id);
  return next;
}

/** The account's galleries: their one loader, the key as it settles, the filter and deletion. */
export function useGalleryList(inputs: GalleryListInputs) {
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });

  const [galleryList, setGalleryList] = useState<readonly GallerySummary[] | undefined>(undefined);
  const [loadFailure, setLoadFailure] = useState<Failure | undefined>(undefined);
  // Loads in flight by the key they were made with. "Loading…" follows the loads of the key
  // held now, so a load dropped because the key changed never leaves the flag on.
  const [loadsInFlight, setLoadsInFlight] = useState<ReadonlyMap<string, number>>(new Map());
  const settledApiKey = useRef<string | undefined>(undefined);

  const [filterText, setFilterText] = useState('');
  const [lockedOnly, setLockedOnly] = useState(false);

  const [awaitingDelete, setAwaitingDelete] = useState<GallerySummary | undefined>(undefined);
  const [deleting, setDeleting] = useState<ReadonlySet<string>>(new Set());
  const [deleteFailure, setDeleteFailure] = useState<Failure | undefined>(undefined);

  const loadGalleries = useCallback(async (): Promise<void> => {
    const key = latest.current.apiKey.current();
    if (key.trim() === '') return;
    const isCurrent = () => latest.current.apiKey.current() === key;
    setLoadsInFlight((loads) => counted(loads, key, +1));
    setLoadFailure(undefined);
    try {
      const list = await commands.listGalleries({ apiKey: key });
      if (!isCurrent()) return;
      setGalleryList(list);
      latest.current.onListAccepted();
    } catch (error) {
      if (isCurrent()) setLoadFailure({ error });
    } finally {
      setLoadsInFlight((loads) => counted(loads, key, -1));
    }
  }, []);

  // A key stored at start settles at once; later ones once they have stood for the delay.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const key = latest.current.apiKey.current();
    if (key.trim() === '') return;
    settledApiKey.current = key.trim();
    void loadGalleries();
  }, [loadGalleries]);
  useSettled(inputs.apiKey.key, (key) => {
    const trimmed = key.trim();
    if (trimmed === '' || trimmed === settledApiKey.current) return;
    settledApiKey.current = trimmed;
    void loadGalleries();
  });

  const normalizedFilter = normalizeFilterText(filterText);
  const filtered = useMemo(
    () => (galleryList ? filterGalleries(galleryList, normalizedFilter, lockedOnly) : []),
    [galleryList, normalizedFilter, lockedOnly],
  );
  const rowOffsets = useMemo(() => rowOffsetsOf(filtered), [filtered]);

  const confirmDelete = useCallback(async () => {
    const gallery = awaitingDelete;
    if (!gallery) return;
    setAwaitingDelete(undefined);
    setDeleting((ids) => withId(ids, gallery.id, true));
    setDeleteFailure(undefined);
    try {
      await commands.deleteGallery({ galleryId: gallery.id, apiKey: latest.current.apiKey.current() });
    } catch (error) {
      setDeleteFailure({ error });
      setDeleting((ids) => withId(ids, gallery.id, false));
      return;
    }
    latest.current.onDeleted(gallery.id);
    // The row keeps "Deleting…" until the reloaded list replaces it.
    await loadGalleries();
    setDeleting((ids) => withId(ids, gallery.id, false));
  }, [awaitingDelete, loadGalleries]);

  return {
    galleryList,
    loadGalleries,
    loading: (loadsInFlight.get(inputs.apiKey.key) ?? 0) > 0,
    loadFailure,
    filterText,
    setFilterText,
    lockedOnly,
    setLockedOnly,
    /** Changes whenever the list must scroll back to its top. */
    scrollResetKey: `${lockedOnly}\u0000${normalizedFilter}`,
    filtered,
    rowOffsets,
    awaitingDelete,
    askDelete: setAwaitingDelete,
    cancelDelete: useCallback(() => setAwaitingDelete(undefined), []),
    confirmDelete,
    deleting,
    deleteFailure,
  };
}

export type GalleryList = ReturnType<typeof useGalleryList>;
