import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { publicGalleryUrl } from '../config';
import { openUrl } from '../shell';
import { chooseFolder } from '../shell/choosePath';
import { commands } from '../shell/contract';
import { readOriginalsFolders, rememberOriginalsFolder } from '../storage/originalsFolders';
import { dropStale } from '../tasks/dropStale';
import type { SelectionTargets } from '../tasks/progressRouter';
import type { SelectionLog, TaskRunner } from '../tasks/useTaskRunner';
import type { ConflictQueue } from './conflictQueue';
import { normalizeExtensions } from './extensions';
import {
  activeSummaryOf,
  downloadButton,
  exportButton,
  hasSelectedAnnotation,
  isSameFolderAsText,
  sameFolderError,
} from './selectionRules';
import {
  initialSelectionsCard,
  reduceSelectionsCard,
  resetSelectionsCard,
  type CardAction,
  type Failure,
  type RunKind,
  type SelectionsCardState,
} from './selectionsCardState';
import type { KeySource } from './useGalleryList';
import type { ActiveGallery, GallerySummary, SelectedPhoto } from './types';

/** A gallery just published, as the Create tab hands it over. */
export interface PublishedHandOver {
  id: string;
  name: string;
  url: string;
  originalsFolder: string;
}

export interface SelectionsCardInputs {
  apiKey: KeySource;
  galleryList: readonly GallerySummary[] | undefined;
  loadGalleries(): Promise<void>;
  exportRunner: TaskRunner;
  annotationRunner: TaskRunner;
  selectionLog: SelectionLog;
  conflicts: ConflictQueue;
  /** The export folder dialog opens here; a chosen folder is remembered. */
  lastExportFolder: string | null;
  rememberExportFolder(folder: string): void;
  /** The additional-extensions text as typed. */
  additionalExtensions: string;
}

export const shareLinkOf = (accessToken: string) => `${publicGalleryUrl}/g/${accessToken}`;

/** The Selections card: the active gallery, its two lists, the export and the annotation download. */
export function useSelectionsCard(inputs: SelectionsCardInputs) {
  const latestInputs = useRef(inputs);
  useLayoutEffect(() => {
    latestInputs.current = inputs;
  });

  // Answers and progress records are judged against the state at their arrival, changes not
  // yet drawn included.
  const [card, setCard] = useState(initialSelectionsCard);
  const latest = useRef<SelectionsCardState>(card);
  const dispatch = useCallback((action: CardAction) => {
    latest.current = reduceSelectionsCard(latest.current, action);
    setCard(latest.current);
  }, []);

  const [unlockAwaiting, setUnlockAwaiting] = useState<GallerySummary | undefined>(undefined);
  const [unlocking, setUnlocking] = useState<ReadonlySet<string>>(new Set());
  const [unlockFailure, setUnlockFailure] = useState<Failure | undefined>(undefined);

  const operations = useMemo(() => {
    const reset = () => {
      const { exportRunner, annotationRunner, selectionLog, conflicts } = latestInputs.current;
      resetSelectionsCard({ dispatch, exportRunner, annotationRunner, selectionLog, conflicts });
    };

    const isActive = (galleryId: string) => () => latest.current.activeGallery.id === galleryId;

    const loadList = (
      command: typeof commands.fetchSelections,
      galleryId: string | undefined,
      asked: CardAction,
      answered: (photos: readonly SelectedPhoto[]) => CardAction,
      failed: (error: unknown) => CardAction,
    ) => {
      if (galleryId === undefined) return;
      dispatch(asked);
      const call = command({ galleryId, apiKey: latestInputs.current.apiKey.current() });
      dropStale(call, isActive(galleryId)).then(
        (photos) => dispatch(answered(photos)),
        (error: unknown) => dispatch(failed(error)),
      );
    };
    const loadSelections = (galleryId: string | undefined) =>
      loadList(
        commands.fetchSelections,
        galleryId,
        { type: 'selectionsAsked' },
        (photos) => ({ type: 'selectionsAnswered', photos }),
        (error) => ({ type: 'selectionsFailed', error }),
      );
    const loadAnnotatedPhotos = (galleryId: string | undefined) =>
      loadList(
        commands.fetchAnnotatedPhotos,
        galleryId,
        { type: 'annotatedAsked' },
        (photos) => ({ type: 'annotatedAnswered', photos }),
        (error) => ({ type: 'annotatedFailed', error }),
      );
    const loadBoth = (galleryId: string | undefined) => {
      loadSelections(galleryId);
      loadAnnotatedPhotos(galleryId);
    };

    const activate = (gallery: ActiveGallery) => {
      dispatch({ type: 'activate', gallery });
      reset();
      loadBoth(gallery.id);
    };

    /**
     * Runs one export or annotation download: the pre-check, the prompt, then the command. A
     * reset of the card on the way abandons the flow at its next step; a reset while the
     * command writes leaves it in flight, and its late records and answer no longer reach the
     * card (see the progress targets below).
     */
    const runFlow = async (
      kind: RunKind,
      runner: TaskRunner,
      precheck: () => Promise<string[]>,
      total: number,
      command: (lists: { overwriteFileNames: string[]; skipFileNames: string[] }) => Promise<unknown>,
    ) => {
      const generation = latest.current.generation;
      const stillCurrent = () => latest.current.generation === generation;
      dispatch({ type: 'busy', kind, busy: true });
      try {
        let names: string[];
        try {
          names = await precheck();
        } catch (error) {
          if (stillCurrent()) runner.fail(error);
          return;
        }
        if (!stillCurrent()) return;
        const outcome = await latestInputs.current.conflicts.ask(names);
        if (outcome === 'cancel' || !stillCurrent()) return;
        latestInputs.current.selectionLog.clear();
        runner.start(total);
        dispatch({ type: 'commandCalled', kind });
        const ownRun = () => latest.current[kind === 'export' ? 'exportCommand' : 'annotationCommand'] === 'current';
        try {
          await command({ overwriteFileNames: outcome.overwrite, skipFileNames: outcome.skip });
          // Should the `finished` record never arrive, the answer still ends the run.
          if (ownRun() && runner.isRunning()) runner.finish();
        } catch (error) {
          if (ownRun()) runner.fail(error);
        } finally {
          dispatch({ type: 'commandAnswered', kind });
        }
      } finally {
        if (stillCurrent()) dispatch({ type: 'busy', kind, busy: false });
      }
    };

    const exportSelected = () => {
      const current = latest.current;
      const { exportRunner, additionalExtensions, apiKey } = latestInputs.current;
      const { id: galleryId, originalsFolder } = current.activeGallery;
      const { exportFolder, selectedPhotos, includeAnnotations } = current;
      const rule = exportButton({
        originalsFolder,
        exportFolder,
        selectedPhotos,
        runnerRunning: exportRunner.isRunning(),
        busy: current.exportBusy,
        commandInFlight: current.exportCommand !== 'none',
      });
      if (!rule.enabled || galleryId === undefined || !originalsFolder || !exportFolder || !selectedPhotos) return;
      if (isSameFolderAsText(exportFolder, originalsFolder)) {
        exportRunner.fail(sameFolderError);
        return;
      }
      const files = {
        sourceFolder: originalsFolder,
        outputFolder: exportFolder,
        selections: selectedPhotos,
        additionalExtensions: normalizeExtensions(additionalExtensions),
        includeAnnotations,
      };
      const key = apiKey.current();
      void runFlow(
        'export',
        exportRunner,
        () => commands.precheckExportConflicts(files),
        selectedPhotos.length,
        (lists) => commands.exportSelected({ galleryId, apiKey: key, ...files, ...lists }),
      );
    };

    const downloadAnnotations = () => {
      const current = latest.current;
      const { annotationRunner, apiKey } = latestInputs.current;
      const { id: galleryId, originalsFolder } = current.activeGallery;
      const { annotatedPhotos } = current;
      const rule = downloadButton({
        galleryActive: galleryId !== undefined,
        originalsFolder,
        annotatedPhotos,
        annotatedPhotosFailed: current.annotatedFailure !== undefined,
        runnerRunning: annotationRunner.isRunning(),
        busy: current.annotationBusy,
        commandInFlight: current.annotationCommand !== 'none',
      });
      if (!rule.enabled || galleryId === undefined || !originalsFolder || !annotatedPhotos) return;
      const files = { sourceFolder: originalsFolder, selections: annotatedPhotos };
      const key = apiKey.current();
      void runFlow(
        'annotation',
        annotationRunner,
        () => commands.precheckAnnotationConflicts(files),
        annotatedPhotos.length,
        (lists) => commands.downloadAnnotations({ galleryId, apiKey: key, ...files, ...lists }),
      );
    };

    /** Progress records reach the card's runner and log unless they belong to a run it left. */
    const targetsFor = (kind: RunKind): SelectionTargets => {
      const left = () => latest.current[kind === 'export' ? 'exportCommand' : 'annotationCommand'] === 'abandoned';
      const runner = () => latestInputs.current[kind === 'export' ? 'exportRunner' : 'annotationRunner'];
      return {
        runner: {
          start: (total) => left() || runner().start(total),
          setProgress: (progress) => left() || runner().setProgress(progress),
          appendLog: (line) => left() || runner().appendLog(line),
          finish: (line) => left() || runner().finish(line),
        },
        log: (line) => left() || latestInputs.current.selectionLog.append(line),
      };
    };

    return {
      reset,
      loadBoth,
      /** A row of the list chosen (again): it becomes the card's gallery, fetched afresh. */
      openGallery: (summary: GallerySummary) =>
        activate({
          id: summary.id,
          name: summary.name,
          shareLink: shareLinkOf(summary.accessToken),
          originalsFolder: readOriginalsFolders()[summary.id],
        }),
      /** A finished publish: its gallery becomes active; the list is reloaded as well. */
      publishFinished: (gallery: PublishedHandOver) => {
        dispatch({
          type: 'activate',
          gallery: { id: gallery.id, name: gallery.name, shareLink: gallery.url, originalsFolder: gallery.originalsFolder },
        });
        reset();
        void latestInputs.current.loadGalleries();
        loadBoth(gallery.id);
      },
      /** The active gallery was deleted: the card empties down to its title. */
      deactivate: (galleryId: string) => {
        if (latest.current.activeGallery.id !== galleryId) return;
        dispatch({ type: 'activate', gallery: {} });
        reset();
      },
      listAccepted: () => loadBoth(latest.current.activeGallery.id),
      chooseOriginalsFolder: async () => {
        const { id, originalsFolder } = latest.current.activeGallery;
        if (id === undefined) return;
        const folder = await chooseFolder(originalsFolder);
        if (folder === null || latest.current.activeGallery.id !== id) return;
        dispatch({ type: 'originalsFolderChosen', folder });
        rememberOriginalsFolder(id, folder);
      },
      chooseExportFolder: async () => {
        const folder = await chooseFolder(latestInputs.current.lastExportFolder);
        if (folder === null) return;
        dispatch({ type: 'exportFolderChosen', folder });
        latestInputs.current.rememberExportFolder(folder);
      },
      setIncludeAnnotations: (include: boolean) => dispatch({ type: 'includeAnnotationsChanged', include }),
      openShareLink: (link: string) => void openUrl(link).catch(() => {}),
      exportSelected,
      downloadAnnotations,
      exportTargets: targetsFor('export'),
      annotationTargets: targetsFor('annotation'),
    };
  }, [dispatch]);

  const confirmUnlock = useCallback(async () => {
    const gallery = unlockAwaiting;
    if (!gallery) return;
    setUnlockAwaiting(undefined);
    setUnlocking((ids) => new Set(ids).add(gallery.id));
    setUnlockFailure(undefined);
    const { apiKey, loadGalleries } = latestInputs.current;
    try {
      await commands.unlockGallery({ galleryId: gallery.id, apiKey: apiKey.current() });
      await loadGalleries();
    } catch (error) {
      setUnlockFailure({ error });
    } finally {
      setUnlocking((ids) => {
        const next = new Set(ids);
        next.delete(gallery.id);
        return next;
      });
    }
  }, [unlockAwaiting]);

  const { exportRunner, annotationRunner, galleryList } = inputs;
  const activeSummary = activeSummaryOf(galleryList, card.activeGallery);
  const exportRule = exportButton({
    originalsFolder: card.activeGallery.originalsFolder,
    exportFolder: card.exportFolder,
    selectedPhotos: card.selectedPhotos,
    runnerRunning: exportRunner.state === 'running',
    busy: card.exportBusy,
    commandInFlight: card.exportCommand !== 'none',
  });
  const downloadRule = downloadButton({
    galleryActive: card.activeGallery.id !== undefined,
    originalsFolder: card.activeGallery.originalsFolder,
    annotatedPhotos: card.annotatedPhotos,
    annotatedPhotosFailed: card.annotatedFailure !== undefined,
    runnerRunning: annotationRunner.state === 'running',
    busy: card.annotationBusy,
    commandInFlight: card.annotationCommand !== 'none',
  });

  return {
    card,
    activeSummary,
    hasAnnotatedPhotos: (activeSummary?.annotatedCount ?? 0) > 0,
    anySelectedAnnotation: hasSelectedAnnotation(card.selectedPhotos),
    exportRule,
    downloadRule,
    unlockAwaiting,
    askUnlock: setUnlockAwaiting,
    cancelUnlock: useCallback(() => setUnlockAwaiting(undefined), []),
    confirmUnlock,
    unlocking,
    unlockFailure,
    ...operations,
  };
}

export type SelectionsCardModel = ReturnType<typeof useSelectionsCard>;
