import type { Translate } from '../i18n';
import { listen } from '../shell';
import { progressEvents } from '../shell/contract';
import {
  routeAnnotationRecord,
  routeExportRecord,
  routePublishRecord,
  type PublishTargets,
  type SelectionTargets,
} from './progressRouter';

export interface ProgressTargets {
  publish: PublishTargets;
  export: SelectionTargets;
  annotation: SelectionTargets;
}

/**
 * The three progress subscriptions, made in the order publish, export, annotation download;
 * the function returned releases them. Each is released once its listen call has answered, so
 * one still under way at the release is released too.
 */
export function listenToProgress(targets: ProgressTargets, t: Translate): () => void {
  const subscriptions = [
    listen(progressEvents.publish, (record) => routePublishRecord(record, t, targets.publish)),
    listen(progressEvents.export, (record) => routeExportRecord(record, t, targets.export)),
    listen(progressEvents.annotation, (record) =>
      routeAnnotationRecord(record, t, targets.annotation),
    ),
  ];
  // A listen that fails is left alone: its run still ends through its command's answer.
  for (const subscription of subscriptions) subscription.catch(() => {});
  return () => {
    for (const subscription of subscriptions)
      subscription.then(
        (unlisten) => unlisten(),
        () => {},
      );
  };
}
