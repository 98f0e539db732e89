import { useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { LastFolder } from '../storage/lastFolders';
import type { SelectionLog, TaskRunner } from '../tasks/useTaskRunner';
import { ConflictQueue } from './conflictQueue';
import { useGalleryList, type KeySource } from './useGalleryList';
import { useSelectionsCard } from './useSelectionsCard';

export interface ManageInputs {
  apiKey: KeySource;
  exportRunner: TaskRunner;
  annotationRunner: TaskRunner;
  selectionLog: SelectionLog;
  lastFolders: {
    folders: Readonly<Record<LastFolder, string | null>>;
    remember(which: LastFolder, folder: string): void;
  };
  additionalExtensions: { text: string; change(text: string): void };
  /** A gallery was deleted on the service (the interrupted-publish warning may name it). */
  onGalleryDeleted(galleryId: string): void;
}

/**
 * The Manage tab's state, held by `App`: the gallery list, the Selections card and the one
 * conflict prompt, with what the Create tab and the progress events need of them.
 */
export function useManage(inputs: ManageInputs) {
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });
  const [conflicts] = useState(() => new ConflictQueue());
  const prompt = useSyncExternalStore(conflicts.subscribe, conflicts.snapshot);

  // The list and the card call each other: a list accepted refreshes the card's lists, a
  // deletion may empty the card, and the card's unlock reloads the list.
  const card = useRef<ReturnType<typeof useSelectionsCard> | null>(null);
  const list = useGalleryList({
    apiKey: inputs.apiKey,
    onListAccepted: () => card.current?.listAccepted(),
    onDeleted: (galleryId) => {
      latest.current.onGalleryDeleted(galleryId);
      card.current?.deactivate(galleryId);
    },
  });
  const selections = useSelectionsCard({
    apiKey: inputs.apiKey,
    galleryList: list.galleryList,
    loadGalleries: list.loadGalleries,
    exportRunner: inputs.exportRunner,
    annotationRunner: inputs.annotationRunner,
    selectionLog: inputs.selectionLog,
    conflicts,
    lastExportFolder: inputs.lastFolders.folders.selectionOutput,
    rememberExportFolder: (folder) => latest.current.lastFolders.remember('selectionOutput', folder),
    additionalExtensions: inputs.additionalExtensions.text,
  });
  useLayoutEffect(() => {
    card.current = selections;
  });

  return {
    list,
    selections,
    prompt,
    answerConflict: conflicts.answer.bind(conflicts),
    /** A publish starts: the card's working state is cleared, its gallery stays. */
    publishStarting: selections.reset,
    publishFinished: selections.publishFinished,
    publishFailed: () => void list.loadGalleries(),
    exportTargets: selections.exportTargets,
    annotationTargets: selections.annotationTargets,
  };
}

export type Manage = ReturnType<typeof useManage>;
