import type { RunnerStores } from './runnerStore';
import { useSelectionLog, useTaskRunner } from './useTaskRunner';

/** The Manage tab's two runners and its log as the view draws them (the Create tab draws its own). */
export function useRunners(stores: RunnerStores) {
  return {
    exportRunner: useTaskRunner(stores.exportRunner),
    annotationRunner: useTaskRunner(stores.annotationRunner),
    selectionLog: useSelectionLog(stores.selectionLog),
  };
}
