import { commands } from '../shell/contract';
import type { AdditionalExtensionsStore } from '../storage/storedValueStores';
import type { SelectionTargets } from '../tasks/progressRouter';
import type { RunnerStore, SelectionLogStore } from '../tasks/runnerStore';
import type { ConflictQueue } from './conflictQueue';
import { normalizeExtensions } from './extensions';
import {
  downloadButton,
  exportButton,
  isSameFolderAsText,
  sameFolderError,
} from './selectionRules';
import { commandField, type RunKind } from './selectionsCardState';
import type { SelectionsCardStore } from './selectionsCardStore';

export interface SelectionRunsLinks {
  currentKey(): string;
  card: SelectionsCardStore;
  exportRunner: RunnerStore;
  annotationRunner: RunnerStore;
  selectionLog: SelectionLogStore;
  conflicts: ConflictQueue;
  /** The additional-extensions text as typed. */
  additionalExtensions: AdditionalExtensionsStore;
}

type ConflictLists = { overwriteFileNames: string[]; skipFileNames: string[] };

/** The Selections card's two runs, the export and the annotation download, and their records. */
export class SelectionRuns {
  readonly exportTargets: SelectionTargets;
  readonly annotationTargets: SelectionTargets;

  constructor(private readonly links: SelectionRunsLinks) {
    this.exportTargets = this.targetsFor('export', links.exportRunner);
    this.annotationTargets = this.targetsFor('annotation', links.annotationRunner);
  }

  /**
   * Runs one export or annotation download: the pre-check, the prompt, then the command. A
   * reset of the card on the way abandons the flow at its next step; a reset while the
   * command writes leaves it in flight, and its late records and answer no longer reach the
   * card (see the progress targets below).
   */
  private async runFlow(
    kind: RunKind,
    runner: RunnerStore,
    precheck: () => Promise<string[]>,
    total: number,
    command: (lists: ConflictLists) => Promise<unknown>,
  ): Promise<void> {
    const { card, conflicts, selectionLog } = this.links;
    const generation = card.snapshot().generation;
    const stillCurrent = () => card.snapshot().generation === generation;
    card.dispatch({ type: 'busy', kind, busy: true });
    try {
      let names: string[];
      try {
        names = await precheck();
      } catch (error) {
        if (stillCurrent()) runner.fail(error);
        return;
      }
      if (!stillCurrent()) return;
      const outcome = await conflicts.ask(names);
      if (outcome === 'cancel' || !stillCurrent()) return;
      selectionLog.clear();
      runner.start(total);
      card.dispatch({ type: 'commandCalled', kind });
      const ownRun = () => card.snapshot()[commandField[kind]] === 'current';
      try {
        await command({ overwriteFileNames: outcome.overwrite, skipFileNames: outcome.skip });
        // Should the `finished` record never arrive, the answer still ends the run.
        if (ownRun() && runner.isRunning()) runner.finish();
      } catch (error) {
        if (ownRun()) runner.fail(error);
      } finally {
        card.dispatch({ type: 'commandAnswered', kind });
      }
    } finally {
      if (stillCurrent()) card.dispatch({ type: 'busy', kind, busy: false });
    }
  }

  readonly exportSelected = () => {
    const { card, exportRunner, additionalExtensions, currentKey } = this.links;
    const current = card.snapshot();
    const { id: galleryId, originalsFolder } = current.activeGallery;
    const { exportFolder, selectedPhotos, includeAnnotations } = current;
    const rule = exportButton({ card: current, runnerRunning: exportRunner.isRunning() });
    if (
      !rule.enabled ||
      galleryId === undefined ||
      !originalsFolder ||
      !exportFolder ||
      !selectedPhotos
    )
      return;
    if (isSameFolderAsText(exportFolder, originalsFolder)) {
      exportRunner.fail(sameFolderError);
      return;
    }
    const files = {
      sourceFolder: originalsFolder,
      outputFolder: exportFolder,
      selections: selectedPhotos,
      additionalExtensions: normalizeExtensions(additionalExtensions.snapshot()),
      includeAnnotations,
    };
    const key = currentKey();
    void this.runFlow(
      'export',
      exportRunner,
      () => commands.precheckExportConflicts(files),
      selectedPhotos.length,
      (lists) => commands.exportSelected({ galleryId, apiKey: key, ...files, ...lists }),
    );
  };

  readonly downloadAnnotations = () => {
    const { card, annotationRunner, currentKey } = this.links;
    const current = card.snapshot();
    const { id: galleryId, originalsFolder } = current.activeGallery;
    const { annotatedPhotos } = current;
    const rule = downloadButton({ card: current, runnerRunning: annotationRunner.isRunning() });
    if (!rule.enabled || galleryId === undefined || !originalsFolder || !annotatedPhotos) return;
    const files = { sourceFolder: originalsFolder, selections: annotatedPhotos };
    const key = currentKey();
    void this.runFlow(
      'annotation',
      annotationRunner,
      () => commands.precheckAnnotationConflicts(files),
      annotatedPhotos.length,
      (lists) => commands.downloadAnnotations({ galleryId, apiKey: key, ...files, ...lists }),
    );
  };

  /** Progress records reach the card's runner and log unless they belong to a run it left. */
  private targetsFor(kind: RunKind, runner: RunnerStore): SelectionTargets {
    const { card, selectionLog } = this.links;
    const left = () => card.snapshot()[commandField[kind]] === 'abandoned';
    return {
      runner: {
        start: (total) => left() || runner.start(total),
        setProgress: (progress) => left() || runner.setProgress(progress),
        appendLog: (line) => left() || runner.appendLog(line),
        finish: (line) => left() || runner.finish(line),
      },
      log: (line) => left() || selectionLog.append(line),
    };
  }
}
