import { translate } from '../i18n';
import { maxDimensionRange } from '../storage/publishSettings';
import { Slider } from './Slider';
import { maxDimensionLabel } from './sliderLabels';

export interface OutputSizeCardProps {
  maxDimension: number;
  onChange: (maxDimension: number) => void;
}

export function OutputSizeCard({ maxDimension, onChange }: OutputSizeCardProps) {
  return (
    <section className="card">
      <h2>{translate('size.sectionTitle')}</h2>
      <div className="grid">
        <Slider
          label={maxDimensionLabel(translate, maxDimension)}
          range={maxDimensionRange}
          value={maxDimension}
          onChange={onChange}
        />
      </div>
    </section>
  );
}
